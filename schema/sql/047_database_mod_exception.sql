/* The site's own list of database entities: which of its stored procedures belong in the
   query tool's data model. */

CREATE TABLE YVQ_DATABASE_MOD_EXCEPTION (
    ENTITY_NAME VARCHAR(50) NOT NULL,
    ENTITY_TYPE VARCHAR(31),
    IGNORE_FOR_DATA_MODEL CHAR(1)
);

/* The saved e-mail lists kept in step with an outside e-mail list service: a list name, the query
   file that chooses its members and the service's identifier of the list. Keys come from the
   EMAIL_SYNC_LISTS_TABLE_ID sequence, named like the key as the data layer looks it up. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'EMAIL_SYNC_LISTS')) THEN
        EXECUTE STATEMENT 'CREATE TABLE EMAIL_SYNC_LISTS (
            EMAIL_SYNC_LISTS_TABLE_ID INTEGER NOT NULL,
            EMAIL_SYNC_NAME VARCHAR(35),
            EMAIL_SYNC_LIST_ID VARCHAR(100),
            QUERY_FILE VARCHAR(64),
            CONSTRAINT PK_EMAIL_SYNC_LISTS PRIMARY KEY (EMAIL_SYNC_LISTS_TABLE_ID))';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS
                   WHERE RDB$GENERATOR_NAME = 'EMAIL_SYNC_LISTS_TABLE_ID')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE EMAIL_SYNC_LISTS_TABLE_ID';
END^

SET TERM ; ^

/* A site protects one of its entities from schema maintenance by listing it in
   YVQ_DATABASE_MOD_EXCEPTION; PREVENT_DB_MAINT_UPDATE 'F' lets maintenance through again, an empty
   value protects. Schema maintenance adds the column itself when it finds the table without it,
   so the script leaves a column that is there alone. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                    WHERE RDB$RELATION_NAME = 'YVQ_DATABASE_MOD_EXCEPTION'
                      AND RDB$FIELD_NAME = 'PREVENT_DB_MAINT_UPDATE')) THEN
        EXECUTE STATEMENT 'ALTER TABLE YVQ_DATABASE_MOD_EXCEPTION ADD PREVENT_DB_MAINT_UPDATE PSEUDO_LOG';
END^

SET TERM ; ^

/* Names of new report groups ("##G" + a value + "##") come from this generator, so two
   workstations never make the same name. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'REPORT_GROUP_ID')) THEN
        EXECUTE STATEMENT 'CREATE SEQUENCE REPORT_GROUP_ID';
END^

SET TERM ; ^

/* The category a member type counts under in the dues and financial status reports, chosen
   there by category rather than by each type: full members are MEMBER, the others keep their
   own code as their category until the office groups them. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'MEMBER_TYPE_CODE'
            AND RDB$FIELD_NAME = 'TYPE_CATEGORY')) THEN
        EXECUTE STATEMENT 'ALTER TABLE MEMBER_TYPE_CODE ADD TYPE_CATEGORY VARCHAR(35)';
END^

SET TERM ; ^

UPDATE MEMBER_TYPE_CODE SET TYPE_CATEGORY =
    CASE WHEN MEMBER_TYPE_CODE = 'FULL' THEN 'MEMBER' ELSE MEMBER_TYPE_CODE END
    WHERE TYPE_CATEGORY IS NULL;

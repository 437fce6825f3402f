/* A sound-alike search lists the members of one code ordered by the code, then last and first
   name; an index on those three columns hands the engine the rows already in that order, so a
   common code's first page needs no sort of all its members. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_MEMBER_METAPHONE_NAME')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_MEMBER_METAPHONE_NAME ON MEMBER (METAPHONE_LAST_NAME, LAST_NAME, FIRST_NAME)';
END^

SET TERM ; ^

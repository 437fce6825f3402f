/* Inbound texts find their member by the last ten characters of the mobile number with "+",
   "(", ")", "-", blanks and points taken out; an index on that expression finds a page of them
   without reading every member once for each message. */

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS(SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_MEMBER_MOBILE_TAIL')) THEN
        EXECUTE STATEMENT 'CREATE INDEX IX_MEMBER_MOBILE_TAIL ON MEMBER COMPUTED BY (right(replace(replace(replace(replace(replace(replace(trim(home_mobile_phone), ''+'', ''''), ''('', ''''), '')'', ''''), ''-'', ''''), '' '', ''''), ''.'', ''''), 10))';
END^

SET TERM ; ^

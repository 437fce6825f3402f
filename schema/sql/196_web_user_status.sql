/* Whether a portal account may log in, and why not: the account must be there and not disabled
   (OVERRIDE_FLAGS bit 1); a member's record must be there and the member not deceased; an
   employer account's employer, or a contact's, must be active. The account editor shows it and
   the staff login asks it when the site's option WebProcedureQualifiesUsers is on. Always one
   row. */

SET TERM ^ ;

CREATE OR ALTER PROCEDURE WEB_USER_STATUS (WEB_USER_NAME VARCHAR(80))
RETURNS (RESULT_CODE CHAR(1), RESULT_REASON VARCHAR(255))
AS
DECLARE VARIABLE FOUND INTEGER;
DECLARE VARIABLE FLAGS INTEGER;
DECLARE VARIABLE MTID INTEGER;
DECLARE VARIABLE ECODE VARCHAR(35);
DECLARE VARIABLE CONTACT_ID INTEGER;
DECLARE VARIABLE STATUS_CODE VARCHAR(35);
DECLARE VARIABLE INACTIVE VARCHAR(1);
BEGIN
    RESULT_CODE = 'F';
    RESULT_REASON = '';
    FOUND = 0;
    SELECT 1, OVERRIDE_FLAGS, MEMBER_TABLE_ID, NULLIF(TRIM(EMPLOYER_CODE), ''),
           EMPLOYER_CONTACT_TABLE_ID
      FROM WEB_USER WHERE WEB_USER_NAME = :WEB_USER_NAME
      INTO :FOUND, :FLAGS, :MTID, :ECODE, :CONTACT_ID;
    IF (FOUND = 0) THEN
        RESULT_REASON = 'No web account was found for this user name';
    ELSE IF (BIN_AND(COALESCE(FLAGS, 0), 1) <> 0) THEN
        RESULT_REASON = 'Your web account has been disabled';
    ELSE IF (COALESCE(MTID, 0) <> 0) THEN
    BEGIN
        FOUND = 0;
        SELECT 1, UPPER(TRIM(COALESCE(MEMBER_STATUS_CODE, ''))) FROM MEMBER
          WHERE MEMBER_TABLE_ID = :MTID INTO :FOUND, :STATUS_CODE;
        IF (FOUND = 0) THEN
            RESULT_REASON = 'Your member record could not be found';
        ELSE IF (STATUS_CODE = 'D') THEN
            RESULT_REASON = 'This member is recorded as deceased';
        ELSE
            RESULT_CODE = 'T';
    END
    ELSE
    BEGIN
        IF (ECODE IS NULL AND COALESCE(CONTACT_ID, 0) <> 0) THEN
            SELECT NULLIF(TRIM(EMPLOYER_CODE), '') FROM EMPLOYER_CONTACT
              WHERE EMPLOYER_CONTACT_TABLE_ID = :CONTACT_ID INTO :ECODE;
        INACTIVE = 'F';
        IF (ECODE IS NOT NULL) THEN
            SELECT COALESCE(NULLIF(TRIM(INACTIVE_RECORD), ''), 'F') FROM EMPLOYER
              WHERE EMPLOYER_CODE = :ECODE INTO :INACTIVE;
        IF (INACTIVE <> 'F') THEN
            RESULT_REASON = 'Your employer record is no longer active';
        ELSE
            RESULT_CODE = 'T';
    END
    SUSPEND;
END^

SET TERM ; ^

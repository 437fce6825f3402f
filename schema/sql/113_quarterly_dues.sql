/* Quarterly dues by division, and the terminated status that bulk termination records.

   A quarterly dues charge is a ledger row (CHARGE_ORIGIN 'L') of code 'A' for minus the member's
   DUES_AMOUNT: the debt counts against the dues balance under the balance rule of 072 until
   payment lines make up for it. QUARTERLY_DUES_CHARGE files the member, division and quarter of
   each such charge under a primary key, so a member is charged once per division and quarter:
   a second run finds him filed and skips him, and a run racing another on the same members
   waits on the other's keys and fails with the engine's duplicate-key error once it commits,
   which rolls the whole call back. Deleting the charge removes its filing, so a deleted quarter
   can be charged again. */

UPDATE OR INSERT INTO MEMBER_STATUS_CODE (MEMBER_STATUS_CODE, DESCRIPTION) VALUES ('Z', 'Terminated')
    MATCHING (MEMBER_STATUS_CODE);

CREATE TABLE QUARTERLY_DUES_CHARGE (
    MEMBER_TABLE_ID INTEGER NOT NULL,
    DIVISION_CODE VARCHAR(35) NOT NULL,
    QUARTER_DATE DATE NOT NULL,
    CHARGE_TABLE_ID INTEGER NOT NULL,
    CONSTRAINT PK_QUARTERLY_DUES_CHARGE PRIMARY KEY (MEMBER_TABLE_ID, DIVISION_CODE, QUARTER_DATE),
    CONSTRAINT FK_QUARTERLY_DUES_CHARGE_CHARGE FOREIGN KEY (CHARGE_TABLE_ID)
        REFERENCES CHARGE (CHARGE_TABLE_ID) ON DELETE CASCADE
);

SET TERM ^ ;

/* Charges one quarter's dues to every active member of the division with a dues amount, dated
   CHARGE_DATE, for the quarter ending on QUARTER_DATE (its time of day ignored): charge period
   and paid-through date the quarter's last day, paid-from date its first day. Members already
   charged for that division and quarter are skipped. CHARGECOUNT: the charges created, as the
   one row of a SELECT or the output of EXECUTE PROCEDURE. */
CREATE PROCEDURE CREATE_DIVISION_QUARTERLY_DUES (DIVISION_CODE VARCHAR(35),
    QUARTER_DATE TIMESTAMP, CHARGE_DATE TIMESTAMP)
RETURNS (CHARGECOUNT INTEGER)
AS
DECLARE VARIABLE QUARTER_END DATE;
DECLARE VARIABLE QUARTER_START DATE;
DECLARE VARIABLE MTID INTEGER;
DECLARE VARIABLE AMOUNT NUMERIC(15,2);
DECLARE VARIABLE EMPLOYER VARCHAR(35);
DECLARE VARIABLE CTID INTEGER;
BEGIN
    CHARGECOUNT = 0;
    IF (DIVISION_CODE IS NULL OR QUARTER_DATE IS NULL OR CHARGE_DATE IS NULL) THEN
    BEGIN
        SUSPEND;
        EXIT;
    END
    QUARTER_END = CAST(QUARTER_DATE AS DATE);
    QUARTER_START = DATEADD(-2 MONTH TO DATEADD(1 - EXTRACT(DAY FROM QUARTER_END) DAY TO QUARTER_END));
    FOR SELECT M.MEMBER_TABLE_ID, M.DUES_AMOUNT, M.EMPLOYER_CODE FROM MEMBER M
        WHERE M.MEMBER_DIVISION_CODE = :DIVISION_CODE
          AND M.MEMBER_STATUS_CODE = 'A'
          AND M.DUES_AMOUNT > 0
          AND NOT EXISTS (SELECT 1 FROM QUARTERLY_DUES_CHARGE Q
                          WHERE Q.MEMBER_TABLE_ID = M.MEMBER_TABLE_ID
                            AND Q.DIVISION_CODE = :DIVISION_CODE
                            AND Q.QUARTER_DATE = :QUARTER_END)
        INTO :MTID, :AMOUNT, :EMPLOYER
    DO
    BEGIN
        CTID = NEXT VALUE FOR CHARGE_TABLE_ID;
        INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, CHARGE_CODE, CHARGE_SUBCODE,
            CHARGE_QUANTITY, CHARGE_UNIT_COST, CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD,
            PAID_FROM_DATE, PAID_THRU_DATE, APPLIED, CONTROL_FLAG, EMPLOYER_CODE, CHARGE_ORIGIN)
        VALUES (:CTID, :MTID, 'A', :DIVISION_CODE, 1, :AMOUNT, -:AMOUNT, :CHARGE_DATE,
            :QUARTER_END, :QUARTER_START, :QUARTER_END, 'F', 0, :EMPLOYER, 'L');
        INSERT INTO QUARTERLY_DUES_CHARGE (MEMBER_TABLE_ID, DIVISION_CODE, QUARTER_DATE,
            CHARGE_TABLE_ID) VALUES (:MTID, :DIVISION_CODE, :QUARTER_END, :CTID);
        CHARGECOUNT = CHARGECOUNT + 1;
    END
    SUSPEND;
END^

SET TERM ; ^

/* The payment applier: the restricted credit balance it keeps beside the credit balance, and
   what a void needs to undo the applier's settlements of a payment exactly. */

ALTER TABLE MEMBER ADD RESTRICTED_CREDIT_BALANCE NUMERIC(18,4) DEFAULT 0;

/* Written by the applier as it settles: KIND 'S' a split or part payment of CHARGE_TABLE_ID
   (PART_TABLE_ID the applied part row, NULL when the charge itself was paid off; AMOUNT the
   part paid; OLD_CONTROL_FLAG the charge's flag before the split, passed on to the next split
   of the same charge when an older one is undone), KIND 'D' a member's payment-date row as it
   stood before the payment first touched it, KIND 'P' a payment the applier worked on. Read and
   removed by UNDO_PAYMENT_APPLICATION. */
CREATE TABLE APPLIED_PAYMENT_UNDO (
    UNDO_ID INTEGER NOT NULL,
    PAYMENT_TABLE_ID INTEGER NOT NULL,
    KIND CHAR(1) NOT NULL,
    MEMBER_TABLE_ID INTEGER NOT NULL,
    CHARGE_CODE VARCHAR(35) NOT NULL,
    CHARGE_TABLE_ID INTEGER,
    PART_TABLE_ID INTEGER,
    OLD_CONTROL_FLAG INTEGER,
    AMOUNT NUMERIC(9,2),
    OLD_PAID_THRU_DATE TIMESTAMP,
    OLD_PAYMENT_TABLE_ID INTEGER,
    OLD_PAID_AMOUNT NUMERIC(9,2),
    CONSTRAINT PK_APPLIED_PAYMENT_UNDO PRIMARY KEY (UNDO_ID),
    CONSTRAINT CK_APPLIED_PAYMENT_UNDO_KIND CHECK (KIND IN ('S', 'D', 'P'))
);
CREATE INDEX IX_APPLIED_PAYMENT_UNDO_PAYMENT ON APPLIED_PAYMENT_UNDO (PAYMENT_TABLE_ID);
CREATE SEQUENCE APPLIED_PAYMENT_UNDO_ID;

SET TERM ^ ;

CREATE TRIGGER APPLIED_PAYMENT_UNDO_BI FOR APPLIED_PAYMENT_UNDO
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
    IF (NEW.UNDO_ID IS NULL) THEN
        NEW.UNDO_ID = NEXT VALUE FOR APPLIED_PAYMENT_UNDO_ID;
END^

/* Takes back what the applier did with a payment and nothing another payment did, so the member
   owes what they would owe had the payment never been made: charges it paid open again, the
   parts it split off owed again, payment dates and paid amounts as they were, and the payment's
   credit out of the member's balance (the payment no longer counts). Nothing is deleted: a split
   part stays as a row of the voided payment, which the balance rule leaves out. */
CREATE PROCEDURE UNDO_PAYMENT_APPLICATION (PAYMENT_TABLE_ID INTEGER)
AS
DECLARE VARIABLE UNDO_KEY INTEGER;
DECLARE VARIABLE NEXT_SPLIT INTEGER;
DECLARE VARIABLE RESTORE_FLAG SMALLINT;
DECLARE VARIABLE CHARGE_ID INTEGER;
DECLARE VARIABLE PART_ID INTEGER;
DECLARE VARIABLE ITEM_ID INTEGER;
DECLARE VARIABLE OLD_FLAG INTEGER;
DECLARE VARIABLE PART_AMOUNT NUMERIC(9,2);
DECLARE VARIABLE MEMBER_ID INTEGER;
DECLARE VARIABLE CODE VARCHAR(35);
DECLARE VARIABLE OLD_THRU TIMESTAMP;
DECLARE VARIABLE OLD_PAYMENT INTEGER;
DECLARE VARIABLE OLD_PAID NUMERIC(9,2);
DECLARE VARIABLE CREDIT NUMERIC(9,2);
DECLARE VARIABLE PAYMENT_APPLIED CHAR(1);
DECLARE VARIABLE IS_RESTRICTED CHAR(1);
BEGIN
    /* Charges and payment dates only of a payment the applier worked on: another payment's
       settled charges are the plain void's. */
    IF (EXISTS (SELECT 1 FROM APPLIED_PAYMENT_UNDO WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID)) THEN
    BEGIN
        FOR SELECT UNDO_ID, CHARGE_TABLE_ID, PART_TABLE_ID, OLD_CONTROL_FLAG, AMOUNT,
                   MEMBER_TABLE_ID, CHARGE_CODE
            FROM APPLIED_PAYMENT_UNDO
            WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID AND KIND = 'S'
            ORDER BY UNDO_ID DESC
            INTO :UNDO_KEY, :CHARGE_ID, :PART_ID, :OLD_FLAG, :PART_AMOUNT, :MEMBER_ID, :CODE
        DO
        BEGIN
            /* The charge's flag goes back to what this payment found only when no other split
               of the charge still stands (other payments', and this payment's older ones, undone
               after this); otherwise an older flag passes on to the oldest split left, whose
               undo restores it in turn. */
            NEXT_SPLIT = NULL;
            SELECT MIN(O.UNDO_ID) FROM APPLIED_PAYMENT_UNDO O
            WHERE O.KIND = 'S' AND O.CHARGE_TABLE_ID = :CHARGE_ID AND O.UNDO_ID <> :UNDO_KEY
              AND (O.PAYMENT_TABLE_ID <> :PAYMENT_TABLE_ID OR O.UNDO_ID < :UNDO_KEY)
            INTO :NEXT_SPLIT;
            RESTORE_FLAG = IIF(NEXT_SPLIT IS NULL, 1, 0);
            IF (NEXT_SPLIT > UNDO_KEY) THEN
                UPDATE APPLIED_PAYMENT_UNDO SET OLD_CONTROL_FLAG = :OLD_FLAG
                WHERE UNDO_ID = :NEXT_SPLIT;

            IF (PART_ID IS NULL) THEN
                /* A remainder this payment paid off. */
                UPDATE CHARGE SET APPLIED = 'F', PAYMENT_TABLE_ID = NULL,
                    CONTROL_FLAG = IIF(:RESTORE_FLAG = 1, :OLD_FLAG, CONTROL_FLAG)
                WHERE CHARGE_TABLE_ID = :CHARGE_ID AND PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID;
            ELSE
            BEGIN
                /* The part goes back into its charge while that is still open. */
                UPDATE CHARGE SET CHARGE_AMOUNT = CHARGE_AMOUNT + :PART_AMOUNT,
                    CONTROL_FLAG = IIF(:RESTORE_FLAG = 1, :OLD_FLAG, CONTROL_FLAG)
                WHERE CHARGE_TABLE_ID = :CHARGE_ID AND CHARGE_ORIGIN = 'O'
                  AND APPLIED IS DISTINCT FROM 'T';
                IF (ROW_COUNT = 0) THEN
                BEGIN
                    /* Another payment has settled the charge since (or it is gone): what it
                       settled stays settled, and the part is owed again as an open item of its
                       own, in the charge's place and with the flag the charge had when this
                       payment split it. */
                    ITEM_ID = NEXT VALUE FOR CHARGE_TABLE_ID;
                    WHILE (EXISTS (SELECT 1 FROM CHARGE WHERE CHARGE_TABLE_ID = :ITEM_ID)) DO
                        ITEM_ID = NEXT VALUE FOR CHARGE_TABLE_ID;
                    INSERT INTO CHARGE (CHARGE_TABLE_ID, MEMBER_TABLE_ID, TRANSACTION_TABLE_ID,
                        CHARGE_BATCH_TABLE_ID, MASTER_CHARGE_TABLE_ID, CHARGE_CODE,
                        CHARGE_SUBCODE, CHARGE_QUANTITY, CHARGE_UNIT_COST, CHARGE_AMOUNT,
                        MASTER_CHARGE_AMOUNT, CHARGE_DATE, CHARGE_PERIOD, PAID_FROM_DATE,
                        PAID_THRU_DATE, APPLIED, CONTROL_FLAG, SHOP_FIELD_CODE, EMPLOYER_CODE,
                        CHARGE_ORIGIN)
                    SELECT :ITEM_ID, :MEMBER_ID, M.TRANSACTION_TABLE_ID, M.CHARGE_BATCH_TABLE_ID,
                        COALESCE(P.MASTER_CHARGE_TABLE_ID, :CHARGE_ID), :CODE,
                        COALESCE(M.CHARGE_SUBCODE, P.CHARGE_SUBCODE), 1, :PART_AMOUNT,
                        :PART_AMOUNT, COALESCE(M.MASTER_CHARGE_AMOUNT, P.MASTER_CHARGE_AMOUNT),
                        COALESCE(M.CHARGE_DATE, P.CHARGE_DATE), M.CHARGE_PERIOD,
                        M.PAID_FROM_DATE, COALESCE(M.PAID_THRU_DATE, P.PAID_THRU_DATE), 'F',
                        :OLD_FLAG, M.SHOP_FIELD_CODE, M.EMPLOYER_CODE, 'O'
                    FROM RDB$DATABASE
                    LEFT JOIN CHARGE M ON M.CHARGE_TABLE_ID = :CHARGE_ID
                    LEFT JOIN CHARGE P ON P.CHARGE_TABLE_ID = :PART_ID;
                END
            END
            UPDATE MEMBER_PAYMENT_DATE SET PAID_AMOUNT = PAID_AMOUNT - :PART_AMOUNT
            WHERE MEMBER_TABLE_ID = :MEMBER_ID AND CHARGE_CODE = :CODE;
        END

        /* Charges it paid in full; its own split parts stay settled rows of the voided
           payment. */
        UPDATE CHARGE C SET APPLIED = 'F', PAYMENT_TABLE_ID = NULL, PAID_PERIOD = NULL
        WHERE C.PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID AND C.CHARGE_ORIGIN = 'O' AND C.APPLIED = 'T'
          AND NOT EXISTS (SELECT 1 FROM APPLIED_PAYMENT_UNDO U
                          WHERE U.PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID AND U.KIND = 'S'
                            AND U.PART_TABLE_ID = C.CHARGE_TABLE_ID);

        /* The first record of each date row is the state before this payment touched it; a row a
           later payment has set since keeps that payment's date. */
        FOR SELECT U.MEMBER_TABLE_ID, U.CHARGE_CODE, U.OLD_PAID_THRU_DATE, U.OLD_PAYMENT_TABLE_ID,
                   U.OLD_PAID_AMOUNT
            FROM APPLIED_PAYMENT_UNDO U
            WHERE U.PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID AND U.KIND = 'D'
              AND U.UNDO_ID = (SELECT MIN(F.UNDO_ID) FROM APPLIED_PAYMENT_UNDO F
                               WHERE F.PAYMENT_TABLE_ID = U.PAYMENT_TABLE_ID AND F.KIND = 'D'
                                 AND F.MEMBER_TABLE_ID = U.MEMBER_TABLE_ID
                                 AND F.CHARGE_CODE = U.CHARGE_CODE)
            INTO :MEMBER_ID, :CODE, :OLD_THRU, :OLD_PAYMENT, :OLD_PAID
        DO
        BEGIN
            UPDATE MEMBER_PAYMENT_DATE SET PAID_THRU_DATE = :OLD_THRU,
                PAYMENT_TABLE_ID = :OLD_PAYMENT
            WHERE MEMBER_TABLE_ID = :MEMBER_ID AND CHARGE_CODE = :CODE
              AND PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID;
            IF (OLD_PAID IS NULL) THEN
                UPDATE MEMBER_PAYMENT_DATE SET PAID_AMOUNT = NULL
                WHERE MEMBER_TABLE_ID = :MEMBER_ID AND CHARGE_CODE = :CODE AND PAID_AMOUNT = 0;
        END

    END

    SELECT P.CREDIT_AMOUNT, P.APPLIED, P.RESTRICTED, T.MEMBER_TABLE_ID
    FROM PAYMENT P JOIN MEMBER_TRANSACTION T ON T.TRANSACTION_TABLE_ID = P.TRANSACTION_TABLE_ID
    WHERE P.PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID
    INTO :CREDIT, :PAYMENT_APPLIED, :IS_RESTRICTED, :MEMBER_ID;
    IF (COALESCE(CREDIT, 0) <> 0 OR PAYMENT_APPLIED IS DISTINCT FROM 'T') THEN
    BEGIN
        UPDATE MEMBER SET CREDIT_BALANCE = COALESCE(CREDIT_BALANCE, 0) - COALESCE(:CREDIT, 0)
        WHERE MEMBER_TABLE_ID = :MEMBER_ID;
        IF (IS_RESTRICTED = 'T') THEN
            UPDATE MEMBER SET RESTRICTED_CREDIT_BALANCE =
                COALESCE(RESTRICTED_CREDIT_BALANCE, 0) - COALESCE(:CREDIT, 0)
            WHERE MEMBER_TABLE_ID = :MEMBER_ID;
        /* Settled for good, so no later run applies a void payment. */
        UPDATE PAYMENT SET CREDIT_AMOUNT = 0, APPLIED = 'T'
        WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID;
    END
    DELETE FROM APPLIED_PAYMENT_UNDO WHERE PAYMENT_TABLE_ID = :PAYMENT_TABLE_ID;
END^

/* A void takes back the applier's work with the transaction's payment. */
CREATE TRIGGER MEMBER_TRANSACTION_VOID_AU FOR MEMBER_TRANSACTION
ACTIVE AFTER UPDATE POSITION 10
AS
DECLARE VARIABLE VOID_PAYMENT_ID INTEGER;
BEGIN
    IF (NEW.VOIDED = 'T' AND OLD.VOIDED IS DISTINCT FROM 'T') THEN
        FOR SELECT PAYMENT_TABLE_ID FROM PAYMENT
            WHERE TRANSACTION_TABLE_ID = NEW.TRANSACTION_TABLE_ID
            INTO :VOID_PAYMENT_ID
        DO
            EXECUTE PROCEDURE UNDO_PAYMENT_APPLICATION(:VOID_PAYMENT_ID);
END^

SET TERM ; ^

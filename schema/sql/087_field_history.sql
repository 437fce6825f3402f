/* The extended audit: one row per changed field, written by the office's own audit triggers or
   tools when the option UseExtendedAudit is on. The member window's field history reads it
   together with the hidden audit, and the membership activity dialog lists the rows of one
   activity (TRANSACTION_TABLE_ID holds the activity's key there). */
CREATE TABLE AUDIT_MAIN (
    AUDIT_MAIN_TABLE_ID INTEGER NOT NULL,
    AUDIT_TIME TIMESTAMP,
    USER_ID VARCHAR(35),
    TABLE_NAME VARCHAR(63),
    FIELD_NAME VARCHAR(63),
    ACTION_CODE VARCHAR(35),
    OLD_VALUE VARCHAR(256),
    NEW_VALUE VARCHAR(256),
    DESCRIPTION VARCHAR(100),
    MEMBER_TABLE_ID INTEGER,
    TRANSACTION_TABLE_ID INTEGER,
    ORIGINAL_DATE_FIELD TIMESTAMP,
    CONSTRAINT PK_AUDIT_MAIN PRIMARY KEY (AUDIT_MAIN_TABLE_ID)
);
CREATE INDEX IX_AUDIT_MAIN_MEMBER_FIELD ON AUDIT_MAIN (MEMBER_TABLE_ID, TABLE_NAME, FIELD_NAME);
CREATE INDEX IX_AUDIT_MAIN_TRANSACTION ON AUDIT_MAIN (TRANSACTION_TABLE_ID);
CREATE GENERATOR AUDIT_MAIN_TABLE_ID;

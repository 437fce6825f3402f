/* Saved history processes: a charge code whose history fields are recorded, the member query
   that chooses the members and returns the fields, and the reminder schedule. */
CREATE TABLE AUTO_MEMBER_HISTORY (
    AUTO_HISTORY_CODE VARCHAR(35) NOT NULL,
    DESCRIPTION VARCHAR(50),
    CHARGE_CODE VARCHAR(35),
    SELECT_QUERY BLOB SUB_TYPE TEXT,
    QUERY_FILE VARCHAR(64),
    FREQUENCY VARCHAR(35),
    METHOD VARCHAR(10),
    REMINDER_DAY VARCHAR(10),
    NEXT_CHARGE_DATE TIMESTAMP,
    CONSTRAINT PK_AUTO_MEMBER_HISTORY PRIMARY KEY (AUTO_HISTORY_CODE)
);

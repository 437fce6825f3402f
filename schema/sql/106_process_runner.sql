/* The process runner's grants and the automatic charge definitions. PROCESS_ROLE gives a
   database role the right to be reminded of, and to run, one kind of automatic process (its
   right letter). */
CREATE TABLE PROCESS_ROLE (
    PROCESS_CODE VARCHAR(1) NOT NULL,
    USER_ROLE VARCHAR(31) NOT NULL,
    CONSTRAINT PK_PROCESS_ROLE PRIMARY KEY (PROCESS_CODE, USER_ROLE)
);

/* Saved automatic charges: one charge type charged to the members a stored query chooses,
   with the reminder schedule. */
CREATE TABLE AUTO_CHARGE (
    AUTO_CHARGE_CODE VARCHAR(35) NOT NULL,
    DESCRIPTION VARCHAR(50),
    CHARGE_CODE VARCHAR(35),
    CHARGE_QUERY BLOB SUB_TYPE TEXT,
    QUERY_FILE VARCHAR(64),
    METHOD VARCHAR(10),
    FREQUENCY VARCHAR(35),
    REMINDER_DAY VARCHAR(10),
    NEXT_CHARGE_DATE TIMESTAMP,
    CONSTRAINT PK_AUTO_CHARGE PRIMARY KEY (AUTO_CHARGE_CODE)
);

/* Mailing exports: a stored query's names and addresses handed to the mailing program as a
   dBase table or a delimited file, with the update code that marks returned rows to read back.
   Report batches: a saved batch of the report manager printed on schedule. Both carry the
   reminder schedule of the process runner. */
CREATE TABLE AUTO_EXPORT (
    AUTO_EXPORT_CODE VARCHAR(35) NOT NULL,
    DESCRIPTION VARCHAR(50),
    SOURCE_TYPE VARCHAR(1),
    EXPORT_TYPE VARCHAR(1),
    UPDATE_CODE VARCHAR(35),
    SELECT_QUERY BLOB SUB_TYPE TEXT,
    QUERY_FILE VARCHAR(64),
    METHOD VARCHAR(10),
    FREQUENCY VARCHAR(35),
    REMINDER_DAY VARCHAR(10),
    NEXT_EXPORT_DATE TIMESTAMP,
    CONSTRAINT PK_AUTO_EXPORT PRIMARY KEY (AUTO_EXPORT_CODE)
);

CREATE TABLE AUTO_REPORT (
    AUTO_REPORT_CODE VARCHAR(35) NOT NULL,
    DESCRIPTION VARCHAR(50),
    BATCH_FILE VARCHAR(64),
    PAUSE_ON_RUN VARCHAR(1) DEFAULT 'F',
    METHOD VARCHAR(10),
    FREQUENCY VARCHAR(35),
    REMINDER_DAY VARCHAR(10),
    NEXT_RUN_DATE TIMESTAMP,
    CONSTRAINT PK_AUTO_REPORT PRIMARY KEY (AUTO_REPORT_CODE)
);

/* The mailing address's carrier route and delivery point, which the mailing export sends and
   the returned table corrects, beside the residence address's. */
ALTER TABLE MEMBER
    ADD MAILING_CARRIER_ROUTE VARCHAR(5),
    ADD MAILING_DELIVERY_POINT VARCHAR(3);

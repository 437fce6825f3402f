/* Each member's texting opt-in state as the SMS relay last reported it ('T' opted in, 'F' not).
   The row goes with its member; a merged member keeps the survivor's row. */

CREATE TABLE MEMBER_COMMUNICATION (
    MEMBER_TABLE_ID INTEGER NOT NULL,
    TEXT_OPT_IN CHAR(1) DEFAULT 'F',
    CONSTRAINT PK_MEMBER_COMMUNICATION PRIMARY KEY (MEMBER_TABLE_ID),
    CONSTRAINT FK_MEMBER_COMMUNICATION_MEMBER FOREIGN KEY (MEMBER_TABLE_ID)
        REFERENCES MEMBER (MEMBER_TABLE_ID) ON DELETE CASCADE
);

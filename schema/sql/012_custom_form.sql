/* Customised form layouts: a form's components and their property values, stored per form class
   (with role and user, written as DEFAULT). */

CREATE TABLE CUSTOM_FORM (
    FORM_CLASS_NAME VARCHAR(64) NOT NULL,
    ROLE_NAME VARCHAR(63) DEFAULT 'DEFAULT' NOT NULL,
    USER_NAME VARCHAR(63) DEFAULT 'DEFAULT' NOT NULL,
    FORM_RESOURCE BLOB SUB_TYPE 0,
    CONSTRAINT PK_CUSTOM_FORM PRIMARY KEY (FORM_CLASS_NAME, ROLE_NAME, USER_NAME)
);

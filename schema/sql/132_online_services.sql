/* Connection data of the outside web services, one row per service, program, environment,
   context and role. INTERACTION_DATA is an encrypted JSON object (address, credential); the
   program only reads these rows. */
CREATE TABLE ENDPOINT (
    SERVICE VARCHAR(50) NOT NULL,
    PROGRAM VARCHAR(35) NOT NULL,
    ENVIRONMENT VARCHAR(10) NOT NULL,
    CONTEXT VARCHAR(50) NOT NULL,
    ROLE VARCHAR(35) NOT NULL,
    INTERACTION_DATA BLOB SUB_TYPE TEXT,
    CONSTRAINT PK_ENDPOINT PRIMARY KEY (SERVICE, PROGRAM, ENVIRONMENT, CONTEXT, ROLE)
);

/* Political districts by office and ZIP+4 range, reloaded from the district files. */
CREATE TABLE DISTRICT_LOOKUP (
    OFFICE VARCHAR(1) NOT NULL,
    ZIP VARCHAR(5) NOT NULL,
    PLUS4_LOW VARCHAR(4) NOT NULL,
    PLUS4_HIGH VARCHAR(4) NOT NULL,
    DISTRICT VARCHAR(6),
    CONSTRAINT PK_DISTRICT_LOOKUP PRIMARY KEY (OFFICE, ZIP, PLUS4_LOW, PLUS4_HIGH)
);

/* The union's collective contracts. Employers use them through EMPLOYER_CONTRACT; grievance
   procedures can be set up per contract. */
CREATE TABLE CONTRACT (
    CONTRACT_CODE VARCHAR(35) NOT NULL,
    DESCRIPTION VARCHAR(50),
    EFFECTIVE_START_DATE DATE,
    EFFECTIVE_END_DATE DATE,
    CONSTRAINT PK_CONTRACT PRIMARY KEY (CONTRACT_CODE)
);

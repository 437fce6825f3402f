/* Transaction numbers: the number generator's code "T", which every new member transaction
   without a number of its own draws from. One open-ended range from 1, counted by its own
   generator and procedure as the generator editor makes them. */

CREATE GENERATOR G_T_1;
SET GENERATOR G_T_1 TO 0;

SET TERM ^ ;

CREATE PROCEDURE P_T_1 (INC INTEGER)
RETURNS (NEXT_VALUE INTEGER)
AS
BEGIN
    NEXT_VALUE = GEN_ID(G_T_1, :INC);
    SUSPEND;
END^

SET TERM ; ^

INSERT INTO GENERATOR_NUM (GENERATOR_CODE, DESCRIPTION, REUSE_DISCARDS)
    VALUES ('T', 'Transaction numbers', 'F');
INSERT INTO GENERATOR_RANGE (GENERATOR_CODE, RANGE_ID, PATTERN, "FIRST", "LAST", "INTERVAL",
    RESTART_AT_BLOCK_END, ACTIVE_RANGE, GENERATOR_NAME, GENERATOR_PROC)
    VALUES ('T', 1, NULL, 1, NULL, 1, 'F', 'T', 'G_T_1', 'P_T_1');

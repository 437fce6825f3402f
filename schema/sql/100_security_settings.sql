/* The server's grants follow the table rights of each role: a role gets SELECT, INSERT, UPDATE
   and DELETE on every table unless its $MASTER row of ZBV_ROLE_DATA forbids them (its own row,
   else its master role's, else the DEFAULT row unless it is an administrator role). Procedures
   and triggers get what their dependencies need, so a role still reaches a table through them
   where it may not change it directly. Run by an administrator (SYSDBA or RDB$ADMIN). */

SET TERM ^ ;
CREATE PROCEDURE CLONE_RIGHTS
AS
    DECLARE ROLE_NAME VARCHAR(63);
    DECLARE MASTER_ROLE VARCHAR(63);
    DECLARE IS_ADMIN INTEGER;
    DECLARE TABLE_NAME VARCHAR(63);
    DECLARE OBJECT_NAME VARCHAR(63);
    DECLARE DEPENDENT_TYPE INTEGER;
    DECLARE DEPENDED_TYPE INTEGER;
    DECLARE FLAGS INTEGER;
    DECLARE PRIVS VARCHAR(200);
    DECLARE QUOTED_ROLE VARCHAR(130);
BEGIN
    FOR SELECT TRIM(R.RDB$ROLE_NAME) FROM RDB$ROLES R
        WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0
        INTO :ROLE_NAME
    DO BEGIN
        QUOTED_ROLE = '"' || REPLACE(ROLE_NAME, '"', '""') || '"';
        EXECUTE STATEMENT 'REVOKE ALL ON ALL FROM ROLE ' || QUOTED_ROLE;

        MASTER_ROLE = NULL;
        /* Read dynamically: a database without SUB_ROLE still clones, and the table stays free
           to be dropped or re-made. */
        IF (EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'SUB_ROLE')) THEN
            FOR EXECUTE STATEMENT
                ('SELECT FIRST 1 TRIM(ROLE_NAME) FROM SUB_ROLE WHERE SUB_ROLE_NAME = ?') (:ROLE_NAME)
                INTO :MASTER_ROLE
            DO BEGIN END
        IS_ADMIN = 0;
        IF (EXISTS (SELECT 1 FROM ZBV_ROLE_DATA D WHERE D.ROLE_NAME = :ROLE_NAME
                AND D.OBJECT_NAME = 'OPTION' AND D.SUBOBJECT_NAME = '$ADMINOPTION')) THEN
            IS_ADMIN = 1;

        FOR SELECT TRIM(T.RDB$RELATION_NAME) FROM RDB$RELATIONS T
            WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0
            INTO :TABLE_NAME
        DO BEGIN
            FLAGS = NULL;
            SELECT FIRST 1 D.FLAGS FROM ZBV_ROLE_DATA D WHERE D.ROLE_NAME = :ROLE_NAME
                AND D.OBJECT_NAME = :TABLE_NAME AND D.SUBOBJECT_NAME = '$MASTER'
                INTO :FLAGS;
            IF (FLAGS IS NULL AND MASTER_ROLE IS NOT NULL) THEN
                SELECT FIRST 1 D.FLAGS FROM ZBV_ROLE_DATA D WHERE D.ROLE_NAME = :MASTER_ROLE
                    AND D.OBJECT_NAME = :TABLE_NAME AND D.SUBOBJECT_NAME = '$MASTER'
                    INTO :FLAGS;
            IF (FLAGS IS NULL AND IS_ADMIN = 0) THEN
                SELECT FIRST 1 D.FLAGS FROM ZBV_ROLE_DATA D WHERE D.ROLE_NAME = 'DEFAULT'
                    AND D.OBJECT_NAME = :TABLE_NAME AND D.SUBOBJECT_NAME = '$MASTER'
                    INTO :FLAGS;
            FLAGS = COALESCE(FLAGS, 0);

            /* Bits: 1 read only, 2 no select, 3 no update, 4 no insert, 5 no delete. */
            PRIVS = '';
            IF (BIN_AND(FLAGS, 4) = 0) THEN PRIVS = PRIVS || ', SELECT';
            IF (BIN_AND(FLAGS, 2 + 16) = 0) THEN PRIVS = PRIVS || ', INSERT';
            IF (BIN_AND(FLAGS, 2 + 8) = 0) THEN PRIVS = PRIVS || ', UPDATE';
            IF (BIN_AND(FLAGS, 2 + 32) = 0) THEN PRIVS = PRIVS || ', DELETE';
            IF (PRIVS <> '') THEN
                EXECUTE STATEMENT 'GRANT ' || SUBSTRING(PRIVS FROM 3) || ' ON "' ||
                    REPLACE(TABLE_NAME, '"', '""') || '" TO ROLE ' || QUOTED_ROLE;
        END

        FOR SELECT TRIM(P.RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES P
            WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 AND P.RDB$PACKAGE_NAME IS NULL
            INTO :OBJECT_NAME
        DO
            EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || REPLACE(OBJECT_NAME, '"', '""') ||
                '" TO ROLE ' || QUOTED_ROLE;

        FOR SELECT TRIM(F.RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS F
            WHERE COALESCE(F.RDB$SYSTEM_FLAG, 0) = 0 AND F.RDB$PACKAGE_NAME IS NULL
              AND COALESCE(F.RDB$LEGACY_FLAG, 0) = 0
            INTO :OBJECT_NAME
        DO
            EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || REPLACE(OBJECT_NAME, '"', '""') ||
                '" TO ROLE ' || QUOTED_ROLE;

        /* Exceptions and generators are checked when statements using them are prepared. */
        FOR SELECT TRIM(E.RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS E
            WHERE COALESCE(E.RDB$SYSTEM_FLAG, 0) = 0
            INTO :OBJECT_NAME
        DO
            EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || REPLACE(OBJECT_NAME, '"', '""') ||
                '" TO ROLE ' || QUOTED_ROLE;
        FOR SELECT TRIM(G.RDB$GENERATOR_NAME) FROM RDB$GENERATORS G
            WHERE COALESCE(G.RDB$SYSTEM_FLAG, 0) = 0
            INTO :OBJECT_NAME
        DO
            EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || REPLACE(OBJECT_NAME, '"', '""') ||
                '" TO ROLE ' || QUOTED_ROLE;
    END

    /* What procedures, functions and triggers use, they may use whoever calls them. */
    FOR SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE,
            TRIM(D.RDB$DEPENDED_ON_NAME), D.RDB$DEPENDED_ON_TYPE
        FROM RDB$DEPENDENCIES D
        WHERE D.RDB$DEPENDENT_TYPE IN (2, 5, 15) AND D.RDB$DEPENDED_ON_TYPE IN (0, 5, 7, 14, 15)
          AND D.RDB$PACKAGE_NAME IS NULL
          AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'RDB$'
          AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'MON$'
          AND D.RDB$DEPENDENT_NAME NOT STARTING WITH 'RDB$'
        INTO :OBJECT_NAME, :DEPENDENT_TYPE, :TABLE_NAME, :DEPENDED_TYPE
    DO BEGIN
        IF (DEPENDED_TYPE = 0) THEN
            PRIVS = 'ALL ON "' || REPLACE(TABLE_NAME, '"', '""') || '"';
        ELSE IF (DEPENDED_TYPE IN (7, 14)) THEN
            PRIVS = 'USAGE ON ' || IIF(DEPENDED_TYPE = 7, 'EXCEPTION', 'SEQUENCE') || ' "' ||
                REPLACE(TABLE_NAME, '"', '""') || '"';
        ELSE
            PRIVS = 'EXECUTE ON ' || IIF(DEPENDED_TYPE = 5, 'PROCEDURE', 'FUNCTION') || ' "' ||
                REPLACE(TABLE_NAME, '"', '""') || '"';
        EXECUTE STATEMENT 'GRANT ' || PRIVS || ' TO ' ||
            DECODE(DEPENDENT_TYPE, 2, 'TRIGGER', 5, 'PROCEDURE', 'FUNCTION') || ' "' ||
            REPLACE(OBJECT_NAME, '"', '""') || '"';
    END
END^
SET TERM ; ^

/* A server that refuses attachments for reasons of its own, as a back
   office may set one up: a database trigger turns an attachment away with
   a text in Turkish. What it refuses is in RED_KURALI, written by the test:
   HEPSI refuses every attachment, IKINCI a second attachment of one client
   process. The server's own tools (isql) are never refused. */
CREATE TABLE RED_KURALI (KURAL VARCHAR(10) NOT NULL, METIN VARCHAR(200) CHARACTER SET WIN1254);
CREATE EXCEPTION E_RED 'Bağlantı reddedildi';
COMMIT;
SET TERM ^ ;
CREATE TRIGGER RED_BAGLANTI ON CONNECT AS
  DECLARE KURAL VARCHAR(10);
  DECLARE METIN VARCHAR(200) CHARACTER SET WIN1254;
BEGIN
  IF (COALESCE(RDB$GET_CONTEXT('SYSTEM', 'CLIENT_PROCESS'), '') CONTAINING 'isql') THEN
    EXIT;
  FOR SELECT KURAL, METIN FROM RED_KURALI INTO :KURAL, :METIN DO
  BEGIN
    IF (KURAL = 'HEPSI') THEN
      EXCEPTION E_RED METIN;
    IF (KURAL = 'IKINCI' AND EXISTS (
          SELECT 1 FROM MON$ATTACHMENTS A
          WHERE A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION
            AND A.MON$REMOTE_PID = (SELECT B.MON$REMOTE_PID FROM MON$ATTACHMENTS B
                                    WHERE B.MON$ATTACHMENT_ID = CURRENT_CONNECTION))) THEN
      EXCEPTION E_RED METIN;
  END
END^
SET TERM ; ^
COMMIT;

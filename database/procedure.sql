/* STOK_KAMU_GRUP_FIYAT: every product of the given product's equivalent group,
   with the prices that the public insurer's reimbursement gives them.

   For each product i of the group (every step rounded half-up to 2 decimals):
     KF_i   = PSF_i * (1 - KAMUISK_i / 100)        public price
     U_i    = KF_i / BIRIM_i                       unit price, 6 decimals
     U_min  = the lowest U_j of the group's products with REFERANS = 1
     AKB_i  = U_min * (1 + band) * BIRIM_i         most the insurer pays for the pack
     ISKFIYAT_i  = KF_i * (1 - 0.035)              price after the pharmacist's discount
     ODEFIYAT_i  = min(KF_i, AKB_i) * (1 - 0.035)  what the insurer pays
                   (a contract amount SABITODEME_i replaces min(KF_i, AKB_i))
     FARKFIYAT_i = ISKFIYAT_i - ODEFIYAT_i         above 0: the patient pays a difference
   A product with no group, or alone in it, returns itself with a difference of 0.
   A product without a retail price returns empty prices.
   The band is 10 % unless the caller passes another.

   Dialect 3 keeps only the dividend's scale when an exact number is divided by
   an integer, so unit prices are cast to NUMERIC(18,6) before dividing. */

SET TERM ^ ;

CREATE PROCEDURE STOK_KAMU_GRUP_FIYAT (
  I_SKOD INTEGER,
  I_BANT NUMERIC(5,4) = 0.10)
RETURNS (
  SKOD       INTEGER,
  STOKADI    VARCHAR(100),
  BARKOD1    VARCHAR(13),
  GRUPKOD    VARCHAR(8),
  PRKFIYAT   NUMERIC(15,2),
  ZAMTAR     DATE,
  ISKFIYAT   NUMERIC(15,2),
  ODEFIYAT   NUMERIC(15,2),
  FARKFIYAT  NUMERIC(15,2),
  KAMUISK    NUMERIC(5,2))
AS
  DECLARE VARIABLE ECZACI NUMERIC(5,4) = 0.035;
  DECLARE VARIABLE UMIN NUMERIC(18,6);
  DECLARE VARIABLE KF NUMERIC(15,2);
  DECLARE VARIABLE AKB NUMERIC(15,2);
  DECLARE VARIABLE BIRIM INTEGER;
  DECLARE VARIABLE SABIT NUMERIC(15,2);
  DECLARE VARIABLE UYE INTEGER;
BEGIN
  GRUPKOD = NULL;
  SELECT GRUPKOD FROM STOK WHERE SKOD = :I_SKOD INTO :GRUPKOD;
  IF (ROW_COUNT = 0) THEN
    EXIT;

  UYE = 0;
  IF (GRUPKOD IS NOT NULL) THEN
    SELECT COUNT(*),
           MIN(IIF(REFERANS = 1 AND BIRIM > 0,
                   CAST(ROUND(PRKFIYAT * (1 - CAST(COALESCE(KAMUISK, 0) AS NUMERIC(18,6)) / 100), 2)
                        AS NUMERIC(18,6)) / BIRIM,
                   NULL))
      FROM STOK WHERE GRUPKOD = :GRUPKOD
      INTO :UYE, :UMIN;

  FOR SELECT SKOD, STOKADI, BARKOD1, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM, SABITODEME
        FROM STOK
       WHERE (GRUPKOD = :GRUPKOD AND :UYE > 1) OR (SKOD = :I_SKOD AND :UYE <= 1)
        INTO :SKOD, :STOKADI, :BARKOD1, :PRKFIYAT, :ZAMTAR, :KAMUISK, :BIRIM, :SABIT
  DO BEGIN
    IF (PRKFIYAT IS NULL) THEN BEGIN
      ISKFIYAT = NULL;
      ODEFIYAT = NULL;
      FARKFIYAT = NULL;
    END ELSE BEGIN
      KF = ROUND(PRKFIYAT * (1 - CAST(COALESCE(KAMUISK, 0) AS NUMERIC(18,6)) / 100), 2);
      ISKFIYAT = ROUND(KF * (1 - ECZACI), 2);
      IF (SABIT IS NOT NULL) THEN
        ODEFIYAT = ROUND(SABIT * (1 - ECZACI), 2);
      ELSE IF (UYE <= 1 OR UMIN IS NULL OR BIRIM <= 0) THEN
        ODEFIYAT = ISKFIYAT;
      ELSE BEGIN
        AKB = ROUND(UMIN * (1 + I_BANT) * BIRIM, 2);
        ODEFIYAT = ROUND(MINVALUE(KF, AKB) * (1 - ECZACI), 2);
      END
      FARKFIYAT = ISKFIYAT - ODEFIYAT;
    END
    SUSPEND;
  END
END^

SET TERM ; ^
COMMIT;

/* DEMO_URET: fills STOK with invented but realistic products. Deterministic:
   the same arguments give the same rows. Used for the demo database and the
   large benchmark database; dropped again by the scripts that run it.

   A_URUN     number of products to make
   A_TOHUM    seed of the pseudo-random sequence
   A_BUYUK    size of the first group (one very large generic group)

   Groups are mostly 2 to 20 products, a few up to 60, some single products,
   and one group in every 2 000 has several hundred.
   Names are invented brands over real substances: "PARAMOL 500 MG 20 TABLET".
   Barcodes are GTIN-13 with prefix 8699 (older ones 8690) and a valid check
   digit. Some products carry only BARKOD2 or no barcode, a few share one
   barcode, a few have no price, a few a contract payment that makes their
   difference negative. */

SET TERM ^ ;

CREATE PROCEDURE DEMO_URET (A_URUN INTEGER, A_TOHUM BIGINT, A_BUYUK INTEGER)
AS
  DECLARE VARIABLE R BIGINT;
  DECLARE VARIABLE SKOD INTEGER = 0;
  DECLARE VARIABLE GRUP INTEGER = 0;
  DECLARE VARIABLE BOY INTEGER;
  DECLARE VARIABLE I INTEGER;
  DECLARE VARIABLE MADDE INTEGER;
  DECLARE VARIABLE DOZ VARCHAR(8);
  DECLARE VARIABLE FORM VARCHAR(20);
  DECLARE VARIABLE AD VARCHAR(100);
  DECLARE VARIABLE B1 VARCHAR(13);
  DECLARE VARIABLE B2 VARCHAR(13);
  DECLARE VARIABLE ONCEKI VARCHAR(13);
  DECLARE VARIABLE GK VARCHAR(8);
  DECLARE VARIABLE TABAN NUMERIC(15,2);
  DECLARE VARIABLE FIYAT NUMERIC(15,2);
  DECLARE VARIABLE ISK NUMERIC(5,2);
  DECLARE VARIABLE KUTU INTEGER;
  DECLARE VARIABLE TARIH DATE;
  DECLARE VARIABLE SABIT NUMERIC(15,2);
  /* Fixed-width lists: an entry is picked by its slot number. */
  DECLARE VARIABLE HECE1 VARCHAR(200) = 'PAR TOR KOL LİP ATO VEN MET KLA PAN ZEN NOV DEL FAR SİM ROS AMO SEF LOR MON TAR GÜL ÇEL ŞİF ÖZE DOR KAR BEL NİS VAL TEM ';
  DECLARE VARIABLE HECE2 VARCHAR(200) = 'AMOL VANEXVASTARANOLFORANTEZOLORIN DİL  FEN  SİN  TAB  MED  PRO  LEX  ZOL  NOR  ÇİN  ŞAN  GEN  TREX ';
  DECLARE VARIABLE DOZLAR VARCHAR(400) = '500 1000        10  20  40      500 850 1000    625 1000        20  40          5   10  20      50  100         5   10          200 400         50  100         50  100         250 500         250 500         4   5   10      20  40          50  75          80  160         25  100         300 600         10              ';
  DECLARE VARIABLE FORMLAR VARCHAR(400) = 'TABLET              FİLM TABLET         FTB                 FTB                 ENTERİK TABLET      FTB                 FTB                 TABLET              FTB                 FTB                 TABLET              FTB                 FTB                 ÇİĞNEME TABLETİ     KAP                 AMP                 FTB                 FTB                 KAP                 FTB                 ';
  DECLARE VARIABLE KUTULAR VARCHAR(40) = '20  30  90  14  28  100 ';
  DECLARE VARIABLE ISKLAR VARCHAR(40) = '0 4 101118212831404128';

  DECLARE FUNCTION CHECKDIGIT (D VARCHAR(12)) RETURNS CHAR(1)
  AS
    DECLARE VARIABLE K INTEGER = 12;
    DECLARE VARIABLE S INTEGER = 0;
    DECLARE VARIABLE W INTEGER = 3;
  BEGIN
    /* weights 3, 1, 3, ... from the right over the first 12 digits */
    WHILE (K >= 1) DO BEGIN
      S = S + W * CAST(SUBSTRING(D FROM K FOR 1) AS INTEGER);
      W = 4 - W;
      K = K - 1;
    END
    RETURN CAST(MOD(10 - MOD(S, 10), 10) AS CHAR(1));
  END
BEGIN
  R = A_TOHUM;
  WHILE (SKOD < A_URUN) DO BEGIN
    GRUP = GRUP + 1;
    R = MOD(R * 1103515245 + 12345, 2147483648);
    I = MOD(R / 65536, 100);
    IF (GRUP = 1) THEN BOY = A_BUYUK;
    ELSE IF (I < 12) THEN BOY = 1;
    ELSE IF (I < 80) THEN BOY = 2 + MOD(R / 7, 7);
    ELSE IF (I < 97) THEN BOY = 9 + MOD(R / 7, 12);
    ELSE BOY = 21 + MOD(R / 7, 40);
    /* now and then a very large generic group of several hundred */
    IF (GRUP > 1 AND MOD(GRUP, 2000) = 0) THEN BOY = 200 + MOD(R / 7, 301);
    IF (SKOD + BOY > A_URUN) THEN BOY = A_URUN - SKOD;

    MADDE = MOD(GRUP - 1, 20);
    R = MOD(R * 1103515245 + 12345, 2147483648);
    /* up to four strengths a substance; an empty slot falls back to the first */
    DOZ = TRIM(SUBSTRING(DOZLAR FROM MADDE * 16 + MOD(R / 65536, 4) * 4 + 1 FOR 4));
    IF (DOZ = '') THEN DOZ = TRIM(SUBSTRING(DOZLAR FROM MADDE * 16 + 1 FOR 4));
    FORM = TRIM(SUBSTRING(FORMLAR FROM MADDE * 20 + 1 FOR 20));
    /* E, three digits for the substance and dose, a letter for the variant */
    GK = 'E' || LPAD(MOD(GRUP - 1, 1000), 3, '0') || ASCII_CHAR(65 + MOD((GRUP - 1) / 1000, 26))
         || IIF(GRUP > 26000, (GRUP - 1) / 26000, '');
    R = MOD(R * 1103515245 + 12345, 2147483648);
    TABAN = 30 + MOD(R / 256, 47000) / 100.00;
    IF (MOD(GRUP, 17) = 0) THEN TABAN = TABAN * 8;
    R = MOD(R * 1103515245 + 12345, 2147483648);
    ISK = CAST(TRIM(SUBSTRING(ISKLAR FROM MOD(R / 65536, 11) * 2 + 1 FOR 2)) AS NUMERIC(5,2));

    I = 0;
    WHILE (I < BOY) DO BEGIN
      SKOD = SKOD + 1;
      I = I + 1;
      R = MOD(R * 1103515245 + 12345, 2147483648);
      AD = TRIM(SUBSTRING(HECE1 FROM MOD(R / 65536, 30) * 4 + 1 FOR 4));
      R = MOD(R * 1103515245 + 12345, 2147483648);
      AD = AD || TRIM(SUBSTRING(HECE2 FROM MOD(R / 65536, 20) * 5 + 1 FOR 5));
      R = MOD(R * 1103515245 + 12345, 2147483648);
      KUTU = CAST(TRIM(SUBSTRING(KUTULAR FROM MOD(R / 65536, 6) * 4 + 1 FOR 4)) AS INTEGER);
      AD = AD || ' ' || DOZ || ' MG ' || KUTU || ' ' || FORM;

      /* generics within about 15 % of the group's price per unit, a few expensive ones */
      R = MOD(R * 1103515245 + 12345, 2147483648);
      FIYAT = ROUND(TABAN * KUTU / 30 * (0.95 + MOD(R / 65536, 2000) / 10000.00), 2);
      IF (MOD(R / 7, 13) = 0) THEN FIYAT = ROUND(FIYAT * 1.6, 2);
      IF (MOD(SKOD, 97) = 0) THEN FIYAT = NULL;

      B1 = '8699' || LPAD(MOD(SKOD * 7919 + 1234567, 100000000), 8, '0');
      B1 = B1 || CHECKDIGIT(B1);
      B2 = NULL;
      IF (MOD(SKOD, 11) = 0) THEN BEGIN
        B2 = '8690' || LPAD(MOD(SKOD * 104729 + 7654321, 100000000), 8, '0');
        B2 = B2 || CHECKDIGIT(B2);
      END
      IF (MOD(SKOD, 37) = 0) THEN BEGIN
        B2 = B1;
        B1 = NULL;
      END
      IF (MOD(SKOD, 53) = 0) THEN BEGIN
        B1 = NULL;
        B2 = NULL;
      END
      /* a repacked product keeps the barcode of the one before it */
      IF (MOD(SKOD, 401) = 0 AND ONCEKI IS NOT NULL) THEN B1 = ONCEKI;
      ONCEKI = B1;

      R = MOD(R * 1103515245 + 12345, 2147483648);
      /* weekly price updates come on Fridays; 2 January 2025 was a Thursday */
      TARIH = DATEADD(DAY, 1 + 7 * MOD(R / 65536, 100), DATE '2025-01-02');
      IF (MOD(SKOD, 89) = 0) THEN TARIH = NULL;

      SABIT = NULL;
      IF (MOD(SKOD, 61) = 0 AND FIYAT IS NOT NULL) THEN
        SABIT = ROUND(FIYAT * (1 - ISK / 100) * 1.08, 2);

      INSERT INTO STOK (SKOD, STOKADI, BARKOD1, BARKOD2, GRUPKOD, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM,
                        REFERANS, SABITODEME)
      VALUES (:SKOD, :AD, :B1, :B2, IIF(:BOY = 1 AND MOD(:GRUP, 2) = 0, NULL, :GK), :FIYAT, :TARIH,
              :ISK, :KUTU, IIF(MOD(:SKOD, 29) = 0, 0, 1), :SABIT);
    END
  END
END^

SET TERM ; ^
COMMIT;

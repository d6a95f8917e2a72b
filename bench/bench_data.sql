/* The large price database of the benchmarks: 100 000 products in about
   14 000 groups (mostly 2 to 20 products, a few of several hundred), plus
   three groups of exactly 10, 100 and 500 products whose first products carry
   the barcodes 8697000000010, 8697000000100 and 8697000000500.
   scripts/bench.sh makes the other sizes from this file by replacing the
   generator's share, 99390, with the size less 610. */

EXECUTE PROCEDURE DEMO_URET(99390, 19391021, 300);
DROP PROCEDURE DEMO_URET;

SET TERM ^ ;
EXECUTE BLOCK AS
  DECLARE VARIABLE G INTEGER;
  DECLARE VARIABLE N INTEGER;
  DECLARE VARIABLE I INTEGER;
  DECLARE VARIABLE K INTEGER = 99390;
BEGIN
  FOR SELECT 10 FROM RDB$DATABASE UNION ALL SELECT 100 FROM RDB$DATABASE UNION ALL SELECT 500 FROM RDB$DATABASE
      INTO :N DO
  BEGIN
    I = 0;
    WHILE (I < N) DO BEGIN
      K = K + 1;
      INSERT INTO STOK (SKOD, STOKADI, BARKOD1, GRUPKOD, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM)
      VALUES (:K, 'BENCH ' || :N || ' ÜRÜN ' || :I || ' 500 MG 20 TABLET',
              IIF(:I = 0, '8697' || LPAD(:N, 9, '0'), '8696' || LPAD(:K, 9, '0')),
              'B' || LPAD(:N, 3, '0') || 'A', 50 + MOD(:I * 37, 400) + 0.25, DATE '2026-11-06', 28, 20);
      I = I + 1;
    END
  END
END^
SET TERM ; ^
COMMIT;

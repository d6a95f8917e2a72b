/* Added to the test price database for the program started as a user starts
   it: a group whose prices run into thousands, so that every amount shows its
   grouping. Contract payments fix the differences. */

INSERT INTO STOK (SKOD, STOKADI, BARKOD1, BARKOD2, GRUPKOD, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM, SABITODEME)
  VALUES (101, 'ONKOLİZ 100 MG 1 FLAKON', '8699000001018', NULL, 'W100A', 1234.50, '2026-11-06', 0, 1, 1000.00);
INSERT INTO STOK (SKOD, STOKADI, BARKOD1, BARKOD2, GRUPKOD, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM, SABITODEME)
  VALUES (102, 'ŞİFAMED 100 MG 1 FLAKON', '8699000001025', NULL, 'W100A', 2000.00, '2026-10-30', 0, 1, 2000.00);
COMMIT;

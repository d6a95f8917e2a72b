/* For the scanner test, on top of fixture.sql: the worked example's product
   gets a barcode with a true check digit, as every box carries, and one
   product's barcode begins with "01". */

UPDATE STOK SET BARKOD1 = '8699514010029' WHERE SKOD = 1;
INSERT INTO STOK (SKOD, STOKADI, BARKOD1, BARKOD2, GRUPKOD, PRKFIYAT, ZAMTAR, KAMUISK, BIRIM)
  VALUES (12, 'AMERİKAN 10 MG 30 TABLET', '0123456789012', NULL, 'U010A', 75.00, '2026-01-02', 0, 30);

/* Price database of Tervalin: the product table.
   The program reads SKOD, STOKADI, BARKOD1 and BARKOD2 here; the other columns
   feed the equivalents procedure (procedure.sql). The database's default
   character set is WIN1254, the Turkish Windows code page. */

CREATE TABLE STOK (
  SKOD        INTEGER NOT NULL,      /* product code, above 0 */
  STOKADI     VARCHAR(100),          /* name: BRAND STRENGTH PACK FORM, upper case */
  BARKOD1     VARCHAR(13),           /* current GTIN-13 */
  BARKOD2     VARCHAR(13),           /* an older barcode the product still carries */
  GRUPKOD     VARCHAR(8),            /* public reimbursement (equivalent) group, e.g. E045A; NULL: none */
  PRKFIYAT    NUMERIC(15,2),         /* retail price (PSF), VAT included; NULL: not priced */
  ZAMTAR      DATE,                  /* date of the latest price change */
  KAMUISK     NUMERIC(5,2),          /* public institution discount, percent */
  BIRIM       INTEGER DEFAULT 1 NOT NULL,   /* smallest units in the pack (tablets, ml) */
  REFERANS    SMALLINT DEFAULT 1 NOT NULL,  /* 1: active and in the reference price calculation */
  SABITODEME  NUMERIC(15,2),         /* amount the insurer pays by contract, before the pharmacist's
                                        discount; overrides the band rule when set */
  /* The key's index is descending on purpose. The barcode lookup is ordered
     by SKOD; over an ascending index the optimizer walks the whole index in
     order, a pass over every product on every scan. Over a descending one it
     takes the rows from the barcode indexes and sorts those few. */
  CONSTRAINT PK_STOK PRIMARY KEY (SKOD) USING DESCENDING INDEX PK_STOK
);

CREATE INDEX STOK_BARKOD1 ON STOK (BARKOD1);
CREATE INDEX STOK_BARKOD2 ON STOK (BARKOD2);
CREATE INDEX STOK_GRUPKOD ON STOK (GRUPKOD);
/* No index on STOKADI: the product list is read whole in name order, and over
   an index the engine would fetch the rows in index order, one data page
   after another at random; reading the table straight and sorting it is
   several times faster once the table outgrows the page cache. */
COMMIT;

/* Tarvelo database objects.

   Run on a database that already has its two archive tables ArchivZakupProd and ArchivGarant:
   every statement ends with the terminator below, the settings page runs them one by one, and
   isql-fb reads the file after SET TERM with that terminator (isql-fb -ch UTF8: the file is UTF-8).

   Layout of the stock data
   - zakupprod holds one row per physical unit. A unit bought from a supplier has nompostav set;
     a client's unit taken in for repair has nompostav NULL and nomkl set to its owner. A sold unit
     has dateprod, nomkl and ngarant set; a unit returned to its supplier has dateoutpostav set.
   - The names of supplier, component, model and client, the model's flag and the dates of the
     unit's open warranty case are copied into zakupprod by triggers, so that every browse result
     reads a single table and each filter and sort column of the stock list has an index of its
     own on it (1,000,000 rows browse in milliseconds only this way: a sort over a joined name
     can never walk an index). Changing only these copies posts no event of zakupprod.
   - garant holds one row per warranty case; at most one case of a unit is open (not returned to
     the client), enforced by a unique index so that two workstations cannot both open one.
   - Numbers come from one generator per table; GNGarant and GNTalona give warranty and repair
     ticket numbers.
   - External archive tables store no NULLs (an empty date reads 17.11.1858, an empty number 0);
     the archive view turns those back into empty values. */

CREATE DOMAIN d_nomer AS BIGINT#
CREATE DOMAIN d_name AS VARCHAR(128) CHARACTER SET WIN1251 COLLATE PXW_CYRL#
CREATE DOMAIN d_serial AS VARCHAR(128) CHARACTER SET WIN1251#
CREATE DOMAIN d_text AS VARCHAR(255) CHARACTER SET WIN1251 COLLATE PXW_CYRL#
CREATE DOMAIN d_message AS VARCHAR(255) CHARACTER SET WIN1251#

CREATE SEQUENCE GEN_POSTAV#
CREATE SEQUENCE GEN_KOMPLEKT#
CREATE SEQUENCE GEN_MODEL#
CREATE SEQUENCE GEN_KL#
CREATE SEQUENCE GEN_ZAKUPPROD#
CREATE SEQUENCE GEN_GARANT#
CREATE SEQUENCE GNGarant#
CREATE SEQUENCE GNTalona#

/* Refusals of the procedures carry their own Russian text. */
CREATE EXCEPTION tarvelo_refused 'Операция отклонена'#

CREATE TABLE postav (
    nomer d_nomer NOT NULL,
    name d_name,
    adress d_text,
    tel VARCHAR(64) CHARACTER SET WIN1251,
    contact d_name,
    CONSTRAINT pk_postav PRIMARY KEY (nomer)
)#

CREATE TABLE komplekt (
    nomer d_nomer NOT NULL,
    name d_name,
    CONSTRAINT pk_komplekt PRIMARY KEY (nomer)
)#

CREATE TABLE model (
    nomer d_nomer NOT NULL,
    name d_name,
    nomkomplekt d_nomer NOT NULL,
    anytime INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_model PRIMARY KEY (nomer),
    CONSTRAINT fk_model_komplekt FOREIGN KEY (nomkomplekt) REFERENCES komplekt (nomer)
)#

CREATE TABLE kl (
    nomer d_nomer NOT NULL,
    name d_name,
    Status INTEGER DEFAULT 0 NOT NULL,
    CONSTRAINT pk_kl PRIMARY KEY (nomer)
)#

CREATE TABLE zakupprod (
    nomer d_nomer NOT NULL,
    serial d_serial NOT NULL,
    ngarant d_nomer,
    datezakup DATE,
    dateprod DATE,
    nommodel d_nomer NOT NULL,
    nomkl d_nomer,
    srokgarant INTEGER DEFAULT 0 NOT NULL,
    dateoutpostav DATE,
    nompostav d_nomer,
    /* copies kept by the triggers below; never written by the procedures */
    knomer d_nomer,
    pname d_name,
    kname d_name,
    mname d_name,
    klname d_name,
    manytime INTEGER DEFAULT 0 NOT NULL,
    klstatus INTEGER,
    gdatein DATE,
    gdateoutfirma DATE,
    gntalona d_nomer,
    CONSTRAINT pk_zakupprod PRIMARY KEY (nomer),
    CONSTRAINT uq_zakupprod_serial UNIQUE (serial),
    CONSTRAINT fk_zakupprod_model FOREIGN KEY (nommodel) REFERENCES model (nomer),
    CONSTRAINT fk_zakupprod_kl FOREIGN KEY (nomkl) REFERENCES kl (nomer),
    CONSTRAINT fk_zakupprod_postav FOREIGN KEY (nompostav) REFERENCES postav (nomer)
)#

/* nomfirma is the repair firm (a supplier); NULL is the shop itself, firm number 0 of the client. */
CREATE TABLE garant (
    nomer d_nomer NOT NULL,
    datein DATE NOT NULL,
    dateoutfirma DATE,
    datework DATE,
    dateoutkl DATE,
    ntalona d_nomer,
    nomzakupprod d_nomer NOT NULL,
    nomfirma d_nomer,
    CONSTRAINT pk_garant PRIMARY KEY (nomer),
    CONSTRAINT fk_garant_zakupprod FOREIGN KEY (nomzakupprod) REFERENCES zakupprod (nomer),
    CONSTRAINT fk_garant_firma FOREIGN KEY (nomfirma) REFERENCES postav (nomer)
)#

/* Archiving moves rows into external files, which no rollback can undo. A unit is marked here,
   in a transaction of its own, before its first row is written out; until a later run completes
   the move, its rows cannot be changed, so the copy in the archive stays the true one. */
CREATE TABLE ArchivMark (
    nomer d_nomer NOT NULL,
    CONSTRAINT pk_archivmark PRIMARY KEY (nomer)
)#

/* The numbers already present in the archive files, read once per archiving run. */
CREATE GLOBAL TEMPORARY TABLE ArchivDoneZP (
    nomer d_nomer NOT NULL,
    CONSTRAINT pk_archivdonezp PRIMARY KEY (nomer)
) ON COMMIT DELETE ROWS#

CREATE GLOBAL TEMPORARY TABLE ArchivDoneG (
    nomer d_nomer NOT NULL,
    CONSTRAINT pk_archivdoneg PRIMARY KEY (nomer)
) ON COMMIT DELETE ROWS#

/* Indexes: one per filter, sort and period of the stock list, and the searches. */
CREATE INDEX zakupprod_knomer ON zakupprod (knomer)#
CREATE INDEX zakupprod_pname ON zakupprod (pname)#
CREATE INDEX zakupprod_kname ON zakupprod (kname)#
CREATE INDEX zakupprod_mname ON zakupprod (mname)#
CREATE INDEX zakupprod_klname ON zakupprod (klname)#
CREATE INDEX zakupprod_datezakup ON zakupprod (datezakup)#
CREATE INDEX zakupprod_dateprod ON zakupprod (dateprod)#
CREATE INDEX zakupprod_ngarant ON zakupprod (ngarant)#
CREATE INDEX zakupprod_dateoutpostav ON zakupprod (dateoutpostav)#
CREATE INDEX zakupprod_gdatein ON zakupprod (gdatein)#
CREATE INDEX garant_ntalona ON garant (ntalona)#
CREATE INDEX garant_dateoutkl ON garant (dateoutkl)#
CREATE UNIQUE INDEX garant_one_open ON garant COMPUTED BY (CASE WHEN dateoutkl IS NULL THEN nomzakupprod END)#
CREATE INDEX postav_name ON postav (name)#
CREATE INDEX komplekt_name ON komplekt (name)#
CREATE INDEX model_name ON model (name)#
CREATE INDEX kl_name ON kl (name)#

/* ---- Copies of names in zakupprod ---- */

CREATE OR ALTER TRIGGER zakupprod_copy FOR zakupprod ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
    IF (INSERTING OR NEW.nommodel IS DISTINCT FROM OLD.nommodel) THEN
        SELECT m.name, m.anytime, k.nomer, k.name
          FROM model m JOIN komplekt k ON k.nomer = m.nomkomplekt
         WHERE m.nomer = NEW.nommodel
          INTO NEW.mname, NEW.manytime, NEW.knomer, NEW.kname;
    IF (INSERTING OR NEW.nompostav IS DISTINCT FROM OLD.nompostav) THEN
        NEW.pname = (SELECT name FROM postav WHERE nomer = NEW.nompostav);
    IF (INSERTING OR NEW.nomkl IS DISTINCT FROM OLD.nomkl) THEN
    BEGIN
        NEW.klname = NULL;
        NEW.klstatus = NULL;
        SELECT name, Status FROM kl WHERE nomer = NEW.nomkl INTO NEW.klname, NEW.klstatus;
    END
END#

CREATE OR ALTER TRIGGER postav_copy FOR postav ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
    IF (NEW.name IS DISTINCT FROM OLD.name) THEN
        UPDATE zakupprod SET pname = NEW.name WHERE nompostav = NEW.nomer;
END#

CREATE OR ALTER TRIGGER komplekt_copy FOR komplekt ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
    IF (NEW.name IS DISTINCT FROM OLD.name) THEN
        UPDATE zakupprod SET kname = NEW.name WHERE knomer = NEW.nomer;
END#

CREATE OR ALTER TRIGGER model_copy FOR model ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
    IF (NEW.name IS DISTINCT FROM OLD.name OR NEW.anytime IS DISTINCT FROM OLD.anytime
        OR NEW.nomkomplekt IS DISTINCT FROM OLD.nomkomplekt) THEN
        UPDATE zakupprod
           SET mname = NEW.name, manytime = NEW.anytime, knomer = NEW.nomkomplekt,
               kname = (SELECT name FROM komplekt WHERE nomer = NEW.nomkomplekt)
         WHERE nommodel = NEW.nomer;
END#

CREATE OR ALTER TRIGGER kl_copy FOR kl ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
    IF (NEW.name IS DISTINCT FROM OLD.name OR NEW.Status IS DISTINCT FROM OLD.Status) THEN
        UPDATE zakupprod SET klname = NEW.name, klstatus = NEW.Status WHERE nomkl = NEW.nomer;
END#

/* ---- Units being archived stay as they are ---- */

CREATE OR ALTER TRIGGER zakupprod_archiving FOR zakupprod ACTIVE BEFORE UPDATE OR DELETE POSITION 1
AS
BEGIN
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV') IS NULL
        AND EXISTS (SELECT 1 FROM ArchivMark WHERE nomer = OLD.nomer)) THEN
    BEGIN
        /* a renamed supplier, model or client only refreshes the copies */
        IF (DELETING
            OR NEW.serial IS DISTINCT FROM OLD.serial OR NEW.ngarant IS DISTINCT FROM OLD.ngarant
            OR NEW.datezakup IS DISTINCT FROM OLD.datezakup OR NEW.dateprod IS DISTINCT FROM OLD.dateprod
            OR NEW.nommodel IS DISTINCT FROM OLD.nommodel OR NEW.nomkl IS DISTINCT FROM OLD.nomkl
            OR NEW.srokgarant IS DISTINCT FROM OLD.srokgarant
            OR NEW.dateoutpostav IS DISTINCT FROM OLD.dateoutpostav
            OR NEW.nompostav IS DISTINCT FROM OLD.nompostav) THEN
            EXCEPTION tarvelo_refused 'Запись переносится в архив, повторите перенос базы в архив';
    END
END#

CREATE OR ALTER TRIGGER garant_archiving FOR garant ACTIVE BEFORE INSERT OR UPDATE OR DELETE POSITION 1
AS
DECLARE item d_nomer;
BEGIN
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV') IS NULL) THEN
    BEGIN
        IF (DELETING) THEN item = OLD.nomzakupprod; ELSE item = NEW.nomzakupprod;
        IF (EXISTS (SELECT 1 FROM ArchivMark WHERE nomer = :item)
            OR (UPDATING AND EXISTS (SELECT 1 FROM ArchivMark WHERE nomer = OLD.nomzakupprod))) THEN
            EXCEPTION tarvelo_refused 'Запись переносится в архив, повторите перенос базы в архив';
    END
END#

/* ---- Change events for every workstation ---- */

CREATE OR ALTER TRIGGER zakupprod_events FOR zakupprod ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'ZakupProdInsert';
    ELSE IF (DELETING) THEN POST_EVENT 'ZakupProdDelete';
    ELSE IF (NEW.serial IS DISTINCT FROM OLD.serial OR NEW.ngarant IS DISTINCT FROM OLD.ngarant
             OR NEW.datezakup IS DISTINCT FROM OLD.datezakup OR NEW.dateprod IS DISTINCT FROM OLD.dateprod
             OR NEW.nommodel IS DISTINCT FROM OLD.nommodel OR NEW.nomkl IS DISTINCT FROM OLD.nomkl
             OR NEW.srokgarant IS DISTINCT FROM OLD.srokgarant
             OR NEW.dateoutpostav IS DISTINCT FROM OLD.dateoutpostav
             OR NEW.nompostav IS DISTINCT FROM OLD.nompostav) THEN
        POST_EVENT 'ZakupProdUpdate';
END#

CREATE OR ALTER TRIGGER postav_events FOR postav ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'PostavInsert';
    ELSE IF (UPDATING) THEN POST_EVENT 'PostavUpdate';
    ELSE POST_EVENT 'PostavDelete';
END#

CREATE OR ALTER TRIGGER garant_events FOR garant ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'GarantInsert';
    ELSE IF (UPDATING) THEN POST_EVENT 'GarantUpdate';
    ELSE POST_EVENT 'GarantDelete';
END#

CREATE OR ALTER TRIGGER komplekt_events FOR komplekt ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'KomplektInsert';
    ELSE IF (UPDATING) THEN POST_EVENT 'KomplektUpdate';
    ELSE POST_EVENT 'KomplektDelete';
END#

CREATE OR ALTER TRIGGER model_events FOR model ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'ModelInsert';
    ELSE IF (UPDATING) THEN POST_EVENT 'ModelUpdate';
    ELSE POST_EVENT 'ModelDelete';
END#

CREATE OR ALTER TRIGGER kl_events FOR kl ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10
AS
BEGIN
    IF (INSERTING) THEN POST_EVENT 'KlInsert';
    ELSE IF (UPDATING) THEN POST_EVENT 'KlUpdate';
    ELSE POST_EVENT 'KlDelete';
END#

/* ---- Browse results without arguments: views, so that the stock list's WHERE, ORDER BY and
   FIRST reach the indexes of zakupprod. Filter and sort columns are plain columns of it. ---- */

CREATE OR ALTER VIEW SelectZPCount (zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname,
    zpnommodel, serial, ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime,
    Status)
AS
SELECT z.nomer, COALESCE(z.nompostav, 0), z.nompostav, z.pname, z.knomer, z.kname, z.nommodel, z.mname,
       z.nommodel, z.serial, z.ngarant, z.nomkl, z.klname, z.datezakup, z.dateprod, z.dateoutpostav,
       z.srokgarant, z.manytime, COALESCE(z.klstatus, 0)
  FROM zakupprod z#

/* Units in service, each with its open warranty case (a case is never accepted before 1900: the
   bound lets the index on the copied date find them). They are a few thousand at most, so sorting
   them beats walking a sort index of every unit: the sort columns are expressions, which no index
   serves, while the filter columns stay plain for their indexes. */
CREATE OR ALTER VIEW SelectZPOnGarant (zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname,
    zpnommodel, serial, ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime,
    Status, datein, dateoutfirma, ntalona)
AS
SELECT z.nomer, COALESCE(z.nompostav, 0), z.nompostav, CAST(z.pname AS d_name), z.knomer,
       CAST(z.kname AS d_name), z.nommodel, CAST(z.mname AS d_name), z.nommodel, CAST(z.serial AS d_serial),
       z.ngarant + 0, z.nomkl, CAST(z.klname AS d_name), z.datezakup + 0, z.dateprod + 0, z.dateoutpostav,
       z.srokgarant, z.manytime, COALESCE(z.klstatus, 0), z.gdatein, z.gdateoutfirma, z.gntalona
  FROM zakupprod z
 WHERE z.gdatein >= DATE '1900-01-01'#

/* The archived units, named through the live reference tables (which refuse to lose a name
   the archive still uses). */
CREATE OR ALTER VIEW SelectZakupProdA (zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname,
    zpnommodel, serial, ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime,
    Status)
AS
SELECT a.nomer, a.NomPostav, NULLIF(a.NomPostav, 0), p.name, m.nomkomplekt, k.name, a.NomModel, m.name,
       a.NomModel, a.serial, NULLIF(a.Ngarant, 0), NULLIF(a.NomKl, 0), c.name,
       NULLIF(a.DateZakup, DATE '1858-11-17'), NULLIF(a.DateProd, DATE '1858-11-17'),
       NULLIF(a.DateOutPostav, DATE '1858-11-17'), a.SrokGarant, COALESCE(m.anytime, 0),
       COALESCE(c.Status, 0)
  FROM ArchivZakupProd a
  LEFT JOIN model m ON m.nomer = a.NomModel
  LEFT JOIN komplekt k ON k.nomer = m.nomkomplekt
  LEFT JOIN postav p ON p.nomer = NULLIF(a.NomPostav, 0)
  LEFT JOIN kl c ON c.nomer = NULLIF(a.NomKl, 0)#

/* Warranty cases with the firm's name: "Нам" is the shop itself; empty until given to a firm. */
CREATE OR ALTER VIEW SelectGarant (nomer, datein, dateoutfirma, FNAME, datework, dateoutkl, ntalona,
    nomzakupprod, nomfirma)
AS
SELECT g.nomer, g.datein, g.dateoutfirma,
       CAST(CASE WHEN g.dateoutfirma IS NULL THEN ''
                 WHEN g.nomfirma IS NULL THEN 'Нам'
                 ELSE p.name END AS d_name),
       g.datework, g.dateoutkl, g.ntalona, g.nomzakupprod, g.nomfirma
  FROM garant g LEFT JOIN postav p ON p.nomer = g.nomfirma#

/* ---- Browse results with arguments: selectable procedures that start from an index. Periods
   are open at both ends: the client widens the date pickers by a day on each side. ---- */

CREATE OR ALTER PROCEDURE SelectZakupPeriod (aFrom DATE, aTo DATE)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER)
AS
BEGIN
    FOR SELECT zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname, zpnommodel, serial,
               ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime, Status
          FROM SelectZPCount
         WHERE datezakup > :aFrom AND datezakup < :aTo AND pnomer IS NOT NULL
         ORDER BY datezakup
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status
    DO SUSPEND;
END#

CREATE OR ALTER PROCEDURE SelectProdPeriod (aFrom DATE, aTo DATE)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER)
AS
BEGIN
    FOR SELECT zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname, zpnommodel, serial,
               ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime, Status
          FROM SelectZPCount
         WHERE dateprod > :aFrom AND dateprod < :aTo
         ORDER BY dateprod
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status
    DO SUSPEND;
END#

/* Clients' units taken in for repair in the period (by their date of arrival). */
CREATE OR ALTER PROCEDURE SelectZPRemont (aFrom DATE, aTo DATE)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER)
AS
BEGIN
    FOR SELECT zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname, zpnommodel, serial,
               ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime, Status
          FROM SelectZPCount
         WHERE datezakup > :aFrom AND datezakup < :aTo AND pnomer IS NULL
         ORDER BY datezakup
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status
    DO SUSPEND;
END#

/* Exactly the serial number given (blanks around it are not part of a serial number). */
CREATE OR ALTER PROCEDURE SelectAllSerial (aSerial d_serial)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER)
AS
BEGIN
    FOR SELECT zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname, zpnommodel, serial,
               ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime, Status
          FROM SelectZPCount
         WHERE serial = TRIM(:aSerial)
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status
    DO SUSPEND;
END#

/* The units sold under one warranty number. */
CREATE OR ALTER PROCEDURE SelectPPeriodGarant (aNGarant d_nomer)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER)
AS
BEGIN
    FOR SELECT zpnomer, zpnompostav, pnomer, pname, knomer, kname, mnomer, mname, zpnommodel, serial,
               ngarant, nomkl, klname, datezakup, dateprod, dateoutpostav, srokgarant, manytime, Status
          FROM SelectZPCount
         WHERE ngarant = :aNGarant
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status
    DO SUSPEND;
END#

/* The warranty cases of one repair ticket, each with its unit. */
CREATE OR ALTER PROCEDURE SelectZPGTalon (aNTalona d_nomer)
RETURNS (zpnomer d_nomer, zpnompostav d_nomer, pnomer d_nomer, pname d_name, knomer d_nomer, kname d_name,
    mnomer d_nomer, mname d_name, zpnommodel d_nomer, serial d_serial, ngarant d_nomer, nomkl d_nomer,
    klname d_name, datezakup DATE, dateprod DATE, dateoutpostav DATE, srokgarant INTEGER, manytime INTEGER,
    Status INTEGER, datein DATE, dateoutfirma DATE, ntalona d_nomer)
AS
BEGIN
    FOR SELECT z.nomer, COALESCE(z.nompostav, 0), z.nompostav, z.pname, z.knomer, z.kname, z.nommodel,
               z.mname, z.nommodel, z.serial, z.ngarant, z.nomkl, z.klname, z.datezakup, z.dateprod,
               z.dateoutpostav, z.srokgarant, z.manytime, COALESCE(z.klstatus, 0), g.datein,
               g.dateoutfirma, g.ntalona
          FROM garant g JOIN zakupprod z ON z.nomer = g.nomzakupprod
         WHERE g.ntalona = :aNTalona
          INTO :zpnomer, :zpnompostav, :pnomer, :pname, :knomer, :kname, :mnomer, :mname, :zpnommodel,
               :serial, :ngarant, :nomkl, :klname, :datezakup, :dateprod, :dateoutpostav, :srokgarant,
               :manytime, :Status, :datein, :dateoutfirma, :ntalona
    DO SUSPEND;
END#

/* The models of one component, for the stock list's model filter. */
CREATE OR ALTER PROCEDURE selectmodel (aKomplekt d_nomer)
RETURNS (nomer d_nomer, name d_name, anytime INTEGER)
AS
BEGIN
    FOR SELECT nomer, name, anytime FROM model WHERE nomkomplekt = :aKomplekt ORDER BY name
        INTO :nomer, :name, :anytime
    DO SUSPEND;
END#

/* The intake's dictionary of models: those of one component, or every model for component 0. */
CREATE OR ALTER PROCEDURE selectmodeldic (aKomplekt d_nomer)
RETURNS (nomer d_nomer, name d_name, anytime INTEGER, nomkomplekt d_nomer)
AS
BEGIN
    IF (aKomplekt = 0) THEN
        FOR SELECT nomer, name, anytime, nomkomplekt FROM model ORDER BY name
            INTO :nomer, :name, :anytime, :nomkomplekt
        DO SUSPEND;
    ELSE
        FOR SELECT nomer, name, anytime, nomkomplekt FROM model WHERE nomkomplekt = :aKomplekt ORDER BY name
            INTO :nomer, :name, :anytime, :nomkomplekt
        DO SUSPEND;
END#

/* ---- Numbers ---- */

CREATE OR ALTER PROCEDURE GenNGarant RETURNS (i d_nomer)
AS
BEGIN
    i = GEN_ID(GNGarant, 1);
END#

CREATE OR ALTER PROCEDURE GetNGarant RETURNS (i d_nomer)
AS
BEGIN
    i = GEN_ID(GNGarant, 0);
END#

CREATE OR ALTER PROCEDURE GenNTalona RETURNS (i d_nomer)
AS
BEGIN
    i = GEN_ID(GNTalona, 1);
END#

CREATE OR ALTER PROCEDURE GetNTalona RETURNS (i d_nomer)
AS
BEGIN
    i = GEN_ID(GNTalona, 0);
END#

/* ---- Reference data ---- */

CREATE OR ALTER PROCEDURE addpostav (aName d_name, aAdress d_text, aTel VARCHAR(64) CHARACTER SET WIN1251,
    aContact d_name)
RETURNS (iNomer d_nomer)
AS
BEGIN
    iNomer = GEN_ID(GEN_POSTAV, 1);
    INSERT INTO postav (nomer, name, adress, tel, contact)
    VALUES (:iNomer, TRIM(:aName), TRIM(:aAdress), TRIM(:aTel), TRIM(:aContact));
END#

CREATE OR ALTER PROCEDURE UpdatePostav (aNomer d_nomer, aName d_name, aAdress d_text,
    aTel VARCHAR(64) CHARACTER SET WIN1251, aContact d_name)
AS
BEGIN
    UPDATE postav SET name = TRIM(:aName), adress = TRIM(:aAdress), tel = TRIM(:aTel), contact = TRIM(:aContact)
     WHERE nomer = :aNomer;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Поставщик не найден';
END#

/* Units in the archive still name their supplier, model and client by number. */
CREATE OR ALTER PROCEDURE deletepostav (aNomer d_nomer)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ArchivZakupProd WHERE NomPostav = :aNomer)) THEN
        EXCEPTION tarvelo_refused 'Поставщик есть в архиве, удалить нельзя';
    DELETE FROM postav WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE addkomplekt (aName d_name)
RETURNS (iNomer d_nomer)
AS
BEGIN
    iNomer = GEN_ID(GEN_KOMPLEKT, 1);
    INSERT INTO komplekt (nomer, name) VALUES (:iNomer, TRIM(:aName));
END#

CREATE OR ALTER PROCEDURE updatekomplekt (aNomer d_nomer, aName d_name)
AS
BEGIN
    UPDATE komplekt SET name = TRIM(:aName) WHERE nomer = :aNomer;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Комплектующее не найдено';
END#

CREATE OR ALTER PROCEDURE deletekomplekt (aNomer d_nomer)
AS
BEGIN
    DELETE FROM komplekt WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE addmodel (aName d_name, aKomplekt d_nomer, aAnytime INTEGER)
RETURNS (iNomer d_nomer)
AS
BEGIN
    iNomer = GEN_ID(GEN_MODEL, 1);
    INSERT INTO model (nomer, name, nomkomplekt, anytime)
    VALUES (:iNomer, TRIM(:aName), :aKomplekt, COALESCE(:aAnytime, 0));
END#

CREATE OR ALTER PROCEDURE updatemodel (aNomer d_nomer, aName d_name, aKomplekt d_nomer, aAnytime INTEGER)
AS
BEGIN
    UPDATE model SET name = TRIM(:aName), nomkomplekt = :aKomplekt, anytime = COALESCE(:aAnytime, 0)
     WHERE nomer = :aNomer;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Модель не найдена';
END#

CREATE OR ALTER PROCEDURE deletemodel (aNomer d_nomer)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ArchivZakupProd WHERE NomModel = :aNomer)) THEN
        EXCEPTION tarvelo_refused 'Модель есть в архиве, удалить нельзя';
    DELETE FROM model WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE addkl (aName d_name, aStatus INTEGER)
RETURNS (iNomer d_nomer)
AS
BEGIN
    iNomer = GEN_ID(GEN_KL, 1);
    INSERT INTO kl (nomer, name, Status) VALUES (:iNomer, TRIM(:aName), COALESCE(:aStatus, 0));
END#

CREATE OR ALTER PROCEDURE updatekl (aNomer d_nomer, aName d_name, aStatus INTEGER)
AS
BEGIN
    UPDATE kl SET name = TRIM(:aName), Status = COALESCE(:aStatus, 0) WHERE nomer = :aNomer;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Клиент не найден';
END#

CREATE OR ALTER PROCEDURE deletekl (aNomer d_nomer)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ArchivZakupProd WHERE NomKl = :aNomer)) THEN
        EXCEPTION tarvelo_refused 'Клиент есть в архиве, удалить нельзя';
    DELETE FROM kl WHERE nomer = :aNomer;
END#

/* ---- Intake ---- */

/* A serial number is stored once. The unique index decides when two workstations add the same
   number at the same moment: the later insert waits for the earlier and then fails, which
   reads here as "already stored". */
CREATE OR ALTER PROCEDURE addzakup (aSerial d_serial, aModel d_nomer, aPostav d_nomer, aDate DATE,
    aMonths INTEGER)
RETURNS (iNomer d_nomer)
AS
DECLARE n d_nomer;
BEGIN
    iNomer = -1;
    aSerial = TRIM(aSerial);
    IF (EXISTS (SELECT 1 FROM zakupprod WHERE serial = :aSerial)) THEN EXIT;
    n = GEN_ID(GEN_ZAKUPPROD, 1);
    BEGIN
        INSERT INTO zakupprod (nomer, serial, datezakup, nommodel, srokgarant, nompostav)
        VALUES (:n, :aSerial, :aDate, :aModel, COALESCE(:aMonths, 0), :aPostav);
        iNomer = n;
        WHEN GDSCODE unique_key_violation DO iNomer = -1;
    END
END#

CREATE OR ALTER PROCEDURE addremont (aSerial d_serial, aModel d_nomer, aKl d_nomer, aDate DATE,
    aMonths INTEGER)
RETURNS (iNomer d_nomer)
AS
DECLARE n d_nomer;
BEGIN
    iNomer = -1;
    aSerial = TRIM(aSerial);
    IF (EXISTS (SELECT 1 FROM zakupprod WHERE serial = :aSerial)) THEN EXIT;
    n = GEN_ID(GEN_ZAKUPPROD, 1);
    BEGIN
        INSERT INTO zakupprod (nomer, serial, datezakup, nommodel, srokgarant, nomkl)
        VALUES (:n, :aSerial, :aDate, :aModel, COALESCE(:aMonths, 0), :aKl);
        iNomer = n;
        WHEN GDSCODE unique_key_violation DO iNomer = -1;
    END
END#

CREATE OR ALTER PROCEDURE UpdateZakup (aNomer d_nomer, aSerial d_serial, aModel d_nomer, aPostav d_nomer,
    aDate DATE, aMonths INTEGER)
AS
BEGIN
    UPDATE zakupprod
       SET serial = TRIM(:aSerial), nommodel = :aModel, nompostav = :aPostav, datezakup = :aDate,
           srokgarant = COALESCE(:aMonths, 0)
     WHERE nomer = :aNomer AND nompostav IS NOT NULL;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Закупка не найдена';
END#

/* A client's unit has no supplier; the fourth value the client passes (the row's empty supplier
   number) is not used, and the owner stays as taken in. */
CREATE OR ALTER PROCEDURE UpdateRemont (aNomer d_nomer, aSerial d_serial, aModel d_nomer, aPartner d_nomer,
    aDate DATE, aMonths INTEGER)
AS
BEGIN
    UPDATE zakupprod
       SET serial = TRIM(:aSerial), nommodel = :aModel, datezakup = :aDate, srokgarant = COALESCE(:aMonths, 0)
     WHERE nomer = :aNomer AND nompostav IS NULL;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Товар на ремонт не найден';
END#

/* ---- Sale ---- */

/* Sells a unit that is in stock and nothing else. The condition is repeated in the UPDATE, so
   that a sale committed by another workstation since the first look is never overwritten; one
   still uncommitted makes this update wait and then conflict, which is refused the same way. */
CREATE OR ALTER PROCEDURE prod (aNomer d_nomer, aKl d_nomer, aNGarant d_nomer)
RETURNS (E d_message)
AS
DECLARE vSerial d_serial;
DECLARE vDateProd DATE;
DECLARE vDateOut DATE;
DECLARE vPostav d_nomer;
DECLARE found INTEGER = 0;
BEGIN
    E = '';
    SELECT 1, serial, dateprod, dateoutpostav, nompostav FROM zakupprod WHERE nomer = :aNomer
      INTO :found, :vSerial, :vDateProd, :vDateOut, :vPostav;
    IF (found = 0) THEN
        E = 'Товар не найден в базе';
    ELSE IF (vDateProd IS NOT NULL) THEN
        E = 'Товар уже продан, серийный № ' || vSerial;
    ELSE IF (vDateOut IS NOT NULL) THEN
        E = 'Товар возвращен поставщику, серийный № ' || vSerial;
    ELSE IF (vPostav IS NULL) THEN
        E = 'Товар клиента на ремонте, серийный № ' || vSerial;
    IF (E <> '') THEN EXIT;
    BEGIN
        UPDATE zakupprod SET dateprod = CURRENT_DATE, nomkl = :aKl, ngarant = :aNGarant
         WHERE nomer = :aNomer AND dateprod IS NULL AND dateoutpostav IS NULL AND nompostav IS NOT NULL;
        IF (ROW_COUNT = 0) THEN
            E = 'Товар уже продан, серийный № ' || vSerial;
        WHEN GDSCODE deadlock, GDSCODE update_conflict, GDSCODE lock_conflict DO
            E = 'Товар продается на другом рабочем месте, серийный № ' || vSerial;
    END
END#

CREATE OR ALTER PROCEDURE updateprod (aNomer d_nomer, aDate DATE)
AS
BEGIN
    UPDATE zakupprod SET dateprod = :aDate WHERE nomer = :aNomer AND dateprod IS NOT NULL;
    IF (ROW_COUNT = 0) THEN EXCEPTION tarvelo_refused 'Товар не продан';
END#

/* Undoes a sale; the model number the client passes is not needed to find the unit. */
CREATE OR ALTER PROCEDURE DeleteProd (aNomer d_nomer, aModel d_nomer)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM garant WHERE nomzakupprod = :aNomer AND dateoutkl IS NULL)) THEN
        EXCEPTION tarvelo_refused 'История гарантии не завершена';
    UPDATE zakupprod SET dateprod = NULL, nomkl = NULL, ngarant = NULL
     WHERE nomer = :aNomer AND dateprod IS NOT NULL;
END#

/* Deleting a unit that still has warranty cases is refused by the foreign key of garant. */
CREATE OR ALTER PROCEDURE DeleteZakup (aNomer d_nomer)
AS
BEGIN
    DELETE FROM zakupprod WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE Returnpostav (aNomer d_nomer)
AS
BEGIN
    UPDATE zakupprod SET dateoutpostav = CURRENT_DATE
     WHERE nomer = :aNomer AND dateprod IS NULL AND dateoutpostav IS NULL AND nompostav IS NOT NULL;
    IF (ROW_COUNT = 0) THEN
        EXCEPTION tarvelo_refused 'Вернуть поставщику можно только товар на складе';
END#

/* ---- Warranty cases: accepted -> at the firm -> repaired -> returned ---- */

/* Copies the unit's open case (if any) into its stock row. */
CREATE OR ALTER PROCEDURE CopyOpenCase (aNomer d_nomer)
AS
DECLARE vDateIn DATE;
DECLARE vDateOutFirma DATE;
DECLARE vNTalona d_nomer;
BEGIN
    SELECT FIRST 1 datein, dateoutfirma, ntalona FROM garant WHERE nomzakupprod = :aNomer AND dateoutkl IS NULL
      INTO :vDateIn, :vDateOutFirma, :vNTalona;
    UPDATE zakupprod SET gdatein = :vDateIn, gdateoutfirma = :vDateOutFirma, gntalona = :vNTalona
     WHERE nomer = :aNomer
       AND (gdatein IS DISTINCT FROM :vDateIn OR gdateoutfirma IS DISTINCT FROM :vDateOutFirma
            OR gntalona IS DISTINCT FROM :vNTalona);
END#

CREATE OR ALTER TRIGGER garant_copy FOR garant ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
    IF (NOT DELETING) THEN EXECUTE PROCEDURE CopyOpenCase(NEW.nomzakupprod);
    IF (DELETING OR (UPDATING AND OLD.nomzakupprod IS DISTINCT FROM NEW.nomzakupprod)) THEN
        EXECUTE PROCEDURE CopyOpenCase(OLD.nomzakupprod);
END#

CREATE OR ALTER PROCEDURE AddGarantIn (aNomer d_nomer, aDateIn DATE, aNTalona d_nomer)
RETURNS (iNomer d_nomer)
AS
DECLARE vDateProd DATE;
DECLARE vDateOut DATE;
DECLARE vPostav d_nomer;
DECLARE found INTEGER = 0;
BEGIN
    SELECT 1, dateprod, dateoutpostav, nompostav FROM zakupprod WHERE nomer = :aNomer
      INTO :found, :vDateProd, :vDateOut, :vPostav;
    IF (found = 0) THEN EXCEPTION tarvelo_refused 'Товар не найден в базе';
    IF (vDateOut IS NOT NULL) THEN EXCEPTION tarvelo_refused 'Товар возвращен поставщику';
    IF (vDateProd IS NULL AND vPostav IS NOT NULL) THEN EXCEPTION tarvelo_refused 'Продайте товар';
    IF (EXISTS (SELECT 1 FROM garant WHERE nomzakupprod = :aNomer AND dateoutkl IS NULL)) THEN
        EXCEPTION tarvelo_refused 'Товар уже у нас';
    iNomer = GEN_ID(GEN_GARANT, 1);
    INSERT INTO garant (nomer, datein, ntalona, nomzakupprod) VALUES (:iNomer, :aDateIn, :aNTalona, :aNomer);
END#

/* Giving a case to a firm again after a repair starts the repair anew. */
CREATE OR ALTER PROCEDURE garantOutFirma (aNomer d_nomer, aDate DATE, aFirma d_nomer)
AS
DECLARE vDateIn DATE;
DECLARE vDateOutKl DATE;
DECLARE found INTEGER = 0;
BEGIN
    SELECT 1, datein, dateoutkl FROM garant WHERE nomer = :aNomer INTO :found, :vDateIn, :vDateOutKl;
    IF (found = 0) THEN EXCEPTION tarvelo_refused 'Гарантийный случай не найден';
    IF (vDateOutKl IS NOT NULL) THEN EXCEPTION tarvelo_refused 'Товар уже отдан клиенту';
    IF (aDate < vDateIn) THEN EXCEPTION tarvelo_refused 'Дата отдачи на фирму меньше за дату получения';
    UPDATE garant
       SET dateoutfirma = :aDate, nomfirma = CASE WHEN :aFirma > 0 THEN :aFirma END, datework = NULL
     WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE Garantwork (aNomer d_nomer, aDate DATE)
AS
DECLARE vDateOutFirma DATE;
DECLARE vDateOutKl DATE;
DECLARE found INTEGER = 0;
BEGIN
    SELECT 1, dateoutfirma, dateoutkl FROM garant WHERE nomer = :aNomer INTO :found, :vDateOutFirma, :vDateOutKl;
    IF (found = 0) THEN EXCEPTION tarvelo_refused 'Гарантийный случай не найден';
    IF (vDateOutFirma IS NULL) THEN EXCEPTION tarvelo_refused 'Сначала нужно отдать на ремонт';
    IF (vDateOutKl IS NOT NULL) THEN EXCEPTION tarvelo_refused 'Товар уже отдан клиенту';
    IF (aDate < vDateOutFirma) THEN EXCEPTION tarvelo_refused 'Дата починки меньше за дату отдачи на ремонт';
    UPDATE garant SET datework = :aDate WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE Garantout (aNomer d_nomer, aDate DATE)
AS
DECLARE vDateWork DATE;
DECLARE found INTEGER = 0;
BEGIN
    SELECT 1, datework FROM garant WHERE nomer = :aNomer INTO :found, :vDateWork;
    IF (found = 0) THEN EXCEPTION tarvelo_refused 'Гарантийный случай не найден';
    IF (vDateWork IS NULL) THEN EXCEPTION tarvelo_refused 'Товар еще на ремонте';
    IF (aDate < vDateWork) THEN EXCEPTION tarvelo_refused 'Дата отдачи меньше за дату починки товара';
    UPDATE garant SET dateoutkl = :aDate WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE DeletegarantIn (aNomer d_nomer)
AS
BEGIN
    DELETE FROM garant WHERE nomer = :aNomer;
END#

/* ---- Archiving ----
   A unit is old and finished when it has no open warranty case and no case given back within
   the last year, and it was returned to its supplier over a year ago, or it was sold and its
   warranty ended over a year ago, or it is a client's repaired unit. Units in stock and units
   in service are never archived.

   External files are written at once and kept even when the transaction rolls back, so a run
   that fails halfway leaves copies in the archive of units still live. Therefore a run first
   marks all the units it will move, in a transaction of its own, and only then writes them; a
   later run finds the marks of an unfinished one, reads the numbers the archive files already
   hold, and completes those units first, writing only what is missing. Until then the marked
   units cannot be changed, so their copies in the files stay true. */

CREATE OR ALTER PROCEDURE ArchivCandidates
RETURNS (nomer d_nomer)
AS
DECLARE cutoff DATE;
BEGIN
    cutoff = DATEADD(-1 YEAR TO CURRENT_DATE);
    FOR SELECT z.nomer FROM zakupprod z
         WHERE (z.dateoutpostav < :cutoff
                OR (z.dateprod < :cutoff AND DATEADD(z.srokgarant MONTH TO z.dateprod) < :cutoff)
                OR (z.nompostav IS NULL AND EXISTS (SELECT 1 FROM garant g WHERE g.nomzakupprod = z.nomer)))
           AND NOT EXISTS (SELECT 1 FROM garant g
                            WHERE g.nomzakupprod = z.nomer AND (g.dateoutkl IS NULL OR g.dateoutkl >= :cutoff))
         ORDER BY z.nomer
          INTO :nomer
    DO SUSPEND;
END#

CREATE OR ALTER PROCEDURE ArchivItem (aNomer d_nomer)
AS
DECLARE gNomer d_nomer;
DECLARE gDateIn DATE;
DECLARE gDateWork DATE;
DECLARE gDateOutKl DATE;
DECLARE gNTalona d_nomer;
DECLARE gDateOutFirma DATE;
DECLARE gFname d_name;
BEGIN
    /* Moves whatever unit it is given: only ArchivBase, which chose it, may call it. */
    IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV') IS NULL) THEN
        EXCEPTION tarvelo_refused 'Перенос в архив выполняет только ArchivBase';
    FOR SELECT g.nomer, g.datein, g.datework, g.dateoutkl, g.ntalona, g.dateoutfirma,
               CASE WHEN g.dateoutfirma IS NULL THEN '' WHEN g.nomfirma IS NULL THEN 'Нам' ELSE p.name END
          FROM garant g LEFT JOIN postav p ON p.nomer = g.nomfirma
         WHERE g.nomzakupprod = :aNomer
          INTO :gNomer, :gDateIn, :gDateWork, :gDateOutKl, :gNTalona, :gDateOutFirma, :gFname
    DO
    BEGIN
        IF (NOT EXISTS (SELECT 1 FROM ArchivDoneG WHERE nomer = :gNomer)) THEN
        BEGIN
            INSERT INTO ArchivGarant (nomer, DateIn, DateWork, DateOutKl, NTalona, NomZakupProd, DateOutFirma, Fname)
            VALUES (:gNomer, :gDateIn, :gDateWork, :gDateOutKl, :gNTalona, :aNomer, :gDateOutFirma, :gFname);
            INSERT INTO ArchivDoneG (nomer) VALUES (:gNomer);
        END
    END
    IF (NOT EXISTS (SELECT 1 FROM ArchivDoneZP WHERE nomer = :aNomer)) THEN
    BEGIN
        INSERT INTO ArchivZakupProd (nomer, serial, Ngarant, DateZakup, DateProd, NomModel, NomKl, SrokGarant,
                                     DateOutPostav, NomPostav)
        SELECT nomer, serial, ngarant, datezakup, dateprod, nommodel, nomkl, srokgarant, dateoutpostav, nompostav
          FROM zakupprod WHERE nomer = :aNomer;
        IF (ROW_COUNT > 0) THEN INSERT INTO ArchivDoneZP (nomer) VALUES (:aNomer);
    END
    DELETE FROM garant WHERE nomzakupprod = :aNomer;
    DELETE FROM zakupprod WHERE nomer = :aNomer;
    DELETE FROM ArchivMark WHERE nomer = :aNomer;
END#

CREATE OR ALTER PROCEDURE ArchivBase
AS
DECLARE n d_nomer;
DECLARE ignored INTEGER;
BEGIN
    ignored = RDB$SET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV', '1');
    DELETE FROM ArchivDoneZP;
    DELETE FROM ArchivDoneG;
    IF (EXISTS (SELECT 1 FROM ArchivMark)) THEN
    BEGIN
        INSERT INTO ArchivDoneZP (nomer) SELECT DISTINCT nomer FROM ArchivZakupProd WHERE nomer IS NOT NULL;
        INSERT INTO ArchivDoneG (nomer) SELECT DISTINCT nomer FROM ArchivGarant WHERE nomer IS NOT NULL;
        FOR SELECT nomer FROM ArchivMark ORDER BY nomer INTO :n DO
            EXECUTE PROCEDURE ArchivItem(:n);
    END

    IN AUTONOMOUS TRANSACTION DO
        INSERT INTO ArchivMark (nomer)
        SELECT c.nomer FROM ArchivCandidates c
         WHERE NOT EXISTS (SELECT 1 FROM ArchivMark m WHERE m.nomer = c.nomer);
    FOR SELECT nomer FROM ArchivCandidates INTO :n DO
        EXECUTE PROCEDURE ArchivItem(:n);

    ignored = RDB$SET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV', NULL);
    WHEN ANY DO
    BEGIN
        ignored = RDB$SET_CONTEXT('USER_TRANSACTION', 'TARVELO_ARCHIV', NULL);
        EXCEPTION;
    END
END#

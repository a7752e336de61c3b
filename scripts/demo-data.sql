/* A small demo data set for a fresh Tarvelo database with sql/tarvelo.sql loaded: a shop's last two
   weeks. Everything goes through the database's own procedures, as the program's commands do, so
   that the copies, checks and events come out as they would in use. UTF-8 text; every statement
   ends with the terminator the settings page splits at, and isql-fb reads it after SET TERM:
       isql-fb -q -ch UTF8 127.0.0.1:<file> with "SET TERM # ;" before this text
   Dates count back from the day it is loaded. */

/* Warranty and repair-ticket numbers that look like a shop that has been running a while. */
SET GENERATOR GNGarant TO 1040#
SET GENERATOR GNTalona TO 310#

EXECUTE BLOCK
AS
    DECLARE p_mir BIGINT;
    DECLARE p_snab BIGINT;
    DECLARE p_sokolov BIGINT;
    DECLARE p_service BIGINT;

    DECLARE k_hdd BIGINT;
    DECLARE k_ssd BIGINT;
    DECLARE k_monitor BIGINT;
    DECLARE k_cpu BIGINT;
    DECLARE k_ram BIGINT;
    DECLARE k_board BIGINT;
    DECLARE k_keyboard BIGINT;
    DECLARE k_cable BIGINT;

    DECLARE m_barracuda BIGINT;
    DECLARE m_wdblue BIGINT;
    DECLARE m_evo BIGINT;
    DECLARE m_s24 BIGINT;
    DECLARE m_lg24 BIGINT;
    DECLARE m_i5 BIGINT;
    DECLARE m_ryzen BIGINT;
    DECLARE m_fury BIGINT;
    DECLARE m_prime BIGINT;
    DECLARE m_k120 BIGINT;
    DECLARE m_hdmi BIGINT;

    DECLARE c_ivanov BIGINT;
    DECLARE c_romashka BIGINT;
    DECLARE c_smirnova BIGINT;
    DECLARE c_veter BIGINT;
    DECLARE c_kuzmin BIGINT;

    DECLARE z BIGINT;
    DECLARE z_i5 BIGINT;
    DECLARE z_prime BIGINT;
    DECLARE z_fury BIGINT;
    DECLARE z_barracuda BIGINT;
    DECLARE z_s24 BIGINT;
    DECLARE z_evo BIGINT;
    DECLARE z_lg24 BIGINT;
    DECLARE z_k120 BIGINT;
    DECLARE z_wdblue BIGINT;
    DECLARE z_hdmi BIGINT;
    DECLARE z_back BIGINT;
    DECLARE z_repair BIGINT;

    DECLARE g BIGINT;
    DECLARE t BIGINT;
    DECLARE w BIGINT;

    /* One purchase, bought aDays ago; a serial number already stored stops the load. */
    DECLARE PROCEDURE buy (aSerial VARCHAR(128), aModel BIGINT, aPostav BIGINT, aDays INTEGER,
        aMonths INTEGER)
    RETURNS (n BIGINT)
    AS
    BEGIN
        EXECUTE PROCEDURE addzakup(:aSerial, :aModel, :aPostav, CURRENT_DATE - :aDays, :aMonths)
            RETURNING_VALUES :n;
        IF (n < 0) THEN EXCEPTION tarvelo_refused 'Серийный № ' || aSerial || ' уже в базе';
    END

    /* One sale under warranty number aNGarant, dated aDays ago. */
    DECLARE PROCEDURE sell (aNomer BIGINT, aKl BIGINT, aNGarant BIGINT, aDays INTEGER)
    AS
    DECLARE e VARCHAR(255);
    BEGIN
        EXECUTE PROCEDURE prod(:aNomer, :aKl, :aNGarant) RETURNING_VALUES :e;
        IF (e <> '') THEN EXCEPTION tarvelo_refused e;
        EXECUTE PROCEDURE updateprod(:aNomer, CURRENT_DATE - :aDays);
    END
BEGIN
    /* Suppliers; the service centre also repairs under warranty. */
    EXECUTE PROCEDURE addpostav('ООО «Компьютерный мир»', 'г. Москва, ул. Профсоюзная, д. 12',
        '+7 495 123-45-67', 'Алексей Петров')
        RETURNING_VALUES :p_mir;
    EXECUTE PROCEDURE addpostav('ЗАО «Электрон-Снаб»', 'г. Санкт-Петербург, Лиговский пр., д. 50',
        '+7 812 765-43-21', 'Марина Кузнецова')
        RETURNING_VALUES :p_snab;
    EXECUTE PROCEDURE addpostav('ИП Соколов А. В.', 'г. Тверь, ул. Советская, д. 3',
        '+7 4822 34-56-78', 'Андрей Соколов')
        RETURNING_VALUES :p_sokolov;
    EXECUTE PROCEDURE addpostav('Сервисный центр «Ремонт-Про»', 'г. Москва, Варшавское ш., д. 87',
        '+7 495 987-65-43', 'Игорь Белов')
        RETURNING_VALUES :p_service;

    EXECUTE PROCEDURE addkomplekt('Жёсткий диск') RETURNING_VALUES :k_hdd;
    EXECUTE PROCEDURE addkomplekt('Накопитель SSD') RETURNING_VALUES :k_ssd;
    EXECUTE PROCEDURE addkomplekt('Монитор') RETURNING_VALUES :k_monitor;
    EXECUTE PROCEDURE addkomplekt('Процессор') RETURNING_VALUES :k_cpu;
    EXECUTE PROCEDURE addkomplekt('Оперативная память') RETURNING_VALUES :k_ram;
    EXECUTE PROCEDURE addkomplekt('Материнская плата') RETURNING_VALUES :k_board;
    EXECUTE PROCEDURE addkomplekt('Клавиатура') RETURNING_VALUES :k_keyboard;
    EXECUTE PROCEDURE addkomplekt('Кабель') RETURNING_VALUES :k_cable;

    EXECUTE PROCEDURE addmodel('Seagate Barracuda 1 ТБ', :k_hdd, 0) RETURNING_VALUES :m_barracuda;
    EXECUTE PROCEDURE addmodel('WD Blue 2 ТБ', :k_hdd, 0) RETURNING_VALUES :m_wdblue;
    EXECUTE PROCEDURE addmodel('Samsung 870 EVO 500 ГБ', :k_ssd, 0) RETURNING_VALUES :m_evo;
    EXECUTE PROCEDURE addmodel('Samsung S24R350', :k_monitor, 0) RETURNING_VALUES :m_s24;
    EXECUTE PROCEDURE addmodel('LG 24MK430H', :k_monitor, 0) RETURNING_VALUES :m_lg24;
    EXECUTE PROCEDURE addmodel('Intel Core i5-12400', :k_cpu, 0) RETURNING_VALUES :m_i5;
    EXECUTE PROCEDURE addmodel('AMD Ryzen 5 5600', :k_cpu, 0) RETURNING_VALUES :m_ryzen;
    EXECUTE PROCEDURE addmodel('Kingston FURY 16 ГБ DDR4', :k_ram, 0) RETURNING_VALUES :m_fury;
    EXECUTE PROCEDURE addmodel('ASUS PRIME B660M-K', :k_board, 0) RETURNING_VALUES :m_prime;
    EXECUTE PROCEDURE addmodel('Logitech K120', :k_keyboard, 0) RETURNING_VALUES :m_k120;
    /* Cables are always on the shelf. */
    EXECUTE PROCEDURE addmodel('Кабель HDMI 1,5 м', :k_cable, 1) RETURNING_VALUES :m_hdmi;

    /* Clients, one of each status: 1 Частник, 2 Партнер, 3 V.I.P., 4 Основные средства. */
    EXECUTE PROCEDURE addkl('Иванов Пётр Сергеевич', 1) RETURNING_VALUES :c_ivanov;
    EXECUTE PROCEDURE addkl('ООО «Ромашка»', 2) RETURNING_VALUES :c_romashka;
    EXECUTE PROCEDURE addkl('Смирнова Анна Викторовна', 3) RETURNING_VALUES :c_smirnova;
    EXECUTE PROCEDURE addkl('Бухгалтерия ООО «Северный ветер»', 4) RETURNING_VALUES :c_veter;
    EXECUTE PROCEDURE addkl('Кузьмин Олег Игоревич', 1) RETURNING_VALUES :c_kuzmin;

    /* Thirty units bought over the last two weeks. */
    EXECUTE PROCEDURE buy('ZA1K7M2P', :m_barracuda, :p_mir, 13, 24) RETURNING_VALUES :z_barracuda;
    EXECUTE PROCEDURE buy('ZA1K7M3Q', :m_barracuda, :p_mir, 13, 24) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('ZA1K7M4R', :m_barracuda, :p_mir, 13, 24) RETURNING_VALUES :z_back;
    EXECUTE PROCEDURE buy('KF16A0918', :m_fury, :p_mir, 13, 36) RETURNING_VALUES :z_fury;
    EXECUTE PROCEDURE buy('KF16A0919', :m_fury, :p_mir, 13, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('H4ZR700123', :m_s24, :p_snab, 12, 36) RETURNING_VALUES :z_s24;
    EXECUTE PROCEDURE buy('H4ZR700124', :m_s24, :p_snab, 12, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('LZ2130A1', :m_k120, :p_snab, 12, 12) RETURNING_VALUES :z_k120;
    EXECUTE PROCEDURE buy('LZ2130A2', :m_k120, :p_snab, 12, 12) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('X2A4C81000', :m_i5, :p_mir, 10, 36) RETURNING_VALUES :z_i5;
    EXECUTE PROCEDURE buy('X2A4C81001', :m_i5, :p_mir, 10, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('MB0N4K0712', :m_prime, :p_mir, 10, 36) RETURNING_VALUES :z_prime;
    EXECUTE PROCEDURE buy('MB0N4K0713', :m_prime, :p_mir, 10, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('S6PNNS0T1A', :m_evo, :p_sokolov, 9, 60) RETURNING_VALUES :z_evo;
    EXECUTE PROCEDURE buy('S6PNNS0T1B', :m_evo, :p_sokolov, 9, 60) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('S6PNNS0T1C', :m_evo, :p_sokolov, 9, 60) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('205NTCZ4A81', :m_lg24, :p_snab, 7, 24) RETURNING_VALUES :z_lg24;
    EXECUTE PROCEDURE buy('205NTCZ4A82', :m_lg24, :p_snab, 7, 24) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('9HB2714P50', :m_ryzen, :p_snab, 7, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('9HB2714P51', :m_ryzen, :p_snab, 7, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('WX22D41A7001', :m_wdblue, :p_mir, 5, 24) RETURNING_VALUES :z_wdblue;
    EXECUTE PROCEDURE buy('WX22D41A7002', :m_wdblue, :p_mir, 5, 24) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('KF16A0920', :m_fury, :p_mir, 5, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('KF16A0921', :m_fury, :p_mir, 5, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('HDMI-150-001', :m_hdmi, :p_sokolov, 3, 6) RETURNING_VALUES :z_hdmi;
    EXECUTE PROCEDURE buy('HDMI-150-002', :m_hdmi, :p_sokolov, 3, 6) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('HDMI-150-003', :m_hdmi, :p_sokolov, 3, 6) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('LZ2130A3', :m_k120, :p_snab, 1, 12) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('H4ZR700125', :m_s24, :p_snab, 1, 36) RETURNING_VALUES :z;
    EXECUTE PROCEDURE buy('S6PNNS0T1D', :m_evo, :p_sokolov, 0, 60) RETURNING_VALUES :z;

    /* Sales, one warranty number each: a whole computer for a partner, and three smaller ones. */
    EXECUTE PROCEDURE GenNGarant RETURNING_VALUES :g;
    EXECUTE PROCEDURE sell(:z_i5, :c_romashka, :g, 8);
    EXECUTE PROCEDURE sell(:z_prime, :c_romashka, :g, 8);
    EXECUTE PROCEDURE sell(:z_fury, :c_romashka, :g, 8);
    EXECUTE PROCEDURE sell(:z_barracuda, :c_romashka, :g, 8);
    EXECUTE PROCEDURE sell(:z_s24, :c_romashka, :g, 8);
    EXECUTE PROCEDURE GenNGarant RETURNING_VALUES :g;
    EXECUTE PROCEDURE sell(:z_evo, :c_ivanov, :g, 6);
    EXECUTE PROCEDURE GenNGarant RETURNING_VALUES :g;
    EXECUTE PROCEDURE sell(:z_lg24, :c_smirnova, :g, 4);
    EXECUTE PROCEDURE sell(:z_k120, :c_smirnova, :g, 4);
    EXECUTE PROCEDURE GenNGarant RETURNING_VALUES :g;
    EXECUTE PROCEDURE sell(:z_wdblue, :c_veter, :g, 2);
    EXECUTE PROCEDURE sell(:z_hdmi, :c_veter, :g, 2);

    /* A drive that clicked on arrival goes back to its supplier. */
    EXECUTE PROCEDURE Returnpostav(:z_back);

    /* A client's own drive taken in for repair, with its ticket. */
    EXECUTE PROCEDURE addremont('WCC4M1VX2K9A', :m_wdblue, :c_kuzmin, CURRENT_DATE - 2, 0)
        RETURNING_VALUES :z_repair;
    EXECUTE PROCEDURE GenNTalona RETURNING_VALUES :t;
    EXECUTE PROCEDURE AddGarantIn(:z_repair, CURRENT_DATE - 2, :t) RETURNING_VALUES :w;

    /* Two warranty cases: Ivanov's SSD is at the service centre; the partner's monitor was repaired
       in the shop and waits to be collected. */
    EXECUTE PROCEDURE GenNTalona RETURNING_VALUES :t;
    EXECUTE PROCEDURE AddGarantIn(:z_evo, CURRENT_DATE - 3, :t) RETURNING_VALUES :w;
    EXECUTE PROCEDURE garantOutFirma(:w, CURRENT_DATE - 2, :p_service);

    EXECUTE PROCEDURE GenNTalona RETURNING_VALUES :t;
    EXECUTE PROCEDURE AddGarantIn(:z_s24, CURRENT_DATE - 5, :t) RETURNING_VALUES :w;
    EXECUTE PROCEDURE garantOutFirma(:w, CURRENT_DATE - 5, 0);
    EXECUTE PROCEDURE Garantwork(:w, CURRENT_DATE - 1);
END#

-- Album database, schema version 2: the older form, before the shake and defocus
-- columns. Albums of this form are brought to version 3 when they are opened; the
-- template made from this script gives the repair of such an album the rows
-- every album of this form has, and serves the tests of the upgrade.
--
-- Types: INTEGER = Long, TEXT = Text, DATETIME = Date/Time (an OLE automation
-- date: days since 1899-12-30, as a REAL), BOOLEAN = Yes/No (0 or 1),
-- SINGLE = Single, DOUBLE = Double, BLOB = Long Binary.
-- Counters never hand out a number twice, so a deleted item's thumbnail, text or
-- annotation rows can never be inherited by a new item.
-- Item titles, extensions and folder paths name files, so they compare exactly,
-- as the file system does; labels, creators and comments are free texts and
-- compare without regard to the case of ASCII letters.

CREATE TABLE SysEnv (
    DatabaseVersion INTEGER,
    ApplicationName TEXT,
    ApplicationVersion TEXT,
    BundleMaker TEXT,
    Copyright TEXT,
    Distributor TEXT,
    Language TEXT,
    OriginalDate DATETIME,
    Platform TEXT
);
INSERT INTO SysEnv VALUES (2, 'Orrinda', '1.0', 'Tavrenco', 'Copyright (C) Tavrenco', 'Tavrenco', 'Japanese',
                           45292.0, 'Linux');

CREATE TABLE Connection (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    UserName TEXT,
    ConnectedDate DATETIME
);

CREATE TABLE ItemLock (
    UserID INTEGER,
    ItemNo INTEGER
);

CREATE TABLE FolderLock (
    UserID INTEGER,
    FolderNo INTEGER
);

CREATE TABLE FolderMST (
    FolderNo INTEGER PRIMARY KEY AUTOINCREMENT,
    MediaID INTEGER DEFAULT 0,
    Path TEXT DEFAULT '',
    Label TEXT COLLATE NOCASE DEFAULT '',
    ReadOnly BOOLEAN DEFAULT 0,
    Desktop BOOLEAN DEFAULT 0,
    ExtFlag INTEGER DEFAULT 0
);

CREATE TABLE ItemMST (
    ItemNo INTEGER PRIMARY KEY AUTOINCREMENT,
    FolderNo INTEGER DEFAULT 0,
    MotherItemNo INTEGER DEFAULT 0,
    PageNo INTEGER DEFAULT 0,
    Title TEXT DEFAULT '',
    ItemType INTEGER DEFAULT 0,
    Ext TEXT DEFAULT '',
    ItemDateTime DATETIME,
    Creator TEXT COLLATE NOCASE DEFAULT '',
    Comment TEXT COLLATE NOCASE DEFAULT '',
    ExtFlag INTEGER DEFAULT 0
);
CREATE INDEX ItemMST_Folder ON ItemMST (FolderNo, MotherItemNo);
CREATE INDEX ItemMST_Mother ON ItemMST (MotherItemNo, PageNo);

CREATE TABLE ThumbMST (
    ItemNo INTEGER,
    ThumbDateTime DATETIME,
    ThumbSizeX INTEGER DEFAULT 0,
    ThumbSizeY INTEGER DEFAULT 0,
    ThumbData BLOB
);
CREATE INDEX ThumbMST_ItemNo ON ThumbMST (ItemNo);

CREATE TABLE ThumbPos (
    ItemNo INTEGER,
    ThumbPosX INTEGER DEFAULT 0,
    ThumbPosY INTEGER DEFAULT 0
);
CREATE INDEX ThumbPos_ItemNo ON ThumbPos (ItemNo);

CREATE TABLE TextMST (
    ItemNo INTEGER,
    TextDateTime DATETIME,
    TextData BLOB
);
CREATE INDEX TextMST_ItemNo ON TextMST (ItemNo);

CREATE TABLE AnnMST (
    ItemNo INTEGER,
    AnnData TEXT
);
CREATE INDEX AnnMST_ItemNo ON AnnMST (ItemNo);

CREATE TABLE SearchHit (
    ItemNo INTEGER,
    SimilarityVal DOUBLE DEFAULT -1,
    ExtFlag INTEGER DEFAULT 0
);
CREATE INDEX SearchHit_ItemNo ON SearchHit (ItemNo);

CREATE TABLE SearchWork (
    ItemNo INTEGER
);
CREATE INDEX SearchWork_ItemNo ON SearchWork (ItemNo);

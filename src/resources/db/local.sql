-- Per-user local database of an album registration. The program keeps it beside
-- every registration but stores nothing in it; it only has to be a database.
CREATE TABLE SysEnv (
    DatabaseVersion INTEGER,
    ApplicationName TEXT
);
INSERT INTO SysEnv VALUES (3, 'Orrinda');

PRAGMA foreign_keys=OFF;
BEGIN TRANSACTION;
CREATE TABLE artists (
    id      INTEGER PRIMARY KEY autoincrement,
    name    VARCHAR(120) NOT NULL,   -- as printed on the cover
    country CHAR(2),                 -- ISO 3166 code
    formed  DATE
);
INSERT INTO artists VALUES(1,'Nina Simone','US','1954-01-01');
INSERT INTO artists VALUES(2,'Sigur Rós','IS','1994-08-01');
INSERT INTO artists VALUES(3,'The ''Semicolons''; Band','GB',NULL);
INSERT INTO artists VALUES(4,'Up An'' Atom','GB',NULL);
CREATE TABLE albums (
    id        INTEGER PRIMARY KEY autoincrement,
    artist_id INTEGER NOT NULL,
    title     VARCHAR(200) NOT NULL,
    released  DATE,
    price     DECIMAL(6,2) DEFAULT 9.99,
    FOREIGN KEY (artist_id) REFERENCES artists (id) ON DELETE CASCADE
);
INSERT INTO albums VALUES(1,1,'Pastel Blues','1965-10-01',12.5);
INSERT INTO albums VALUES(2,2,'Ágætis byrjun','1999-06-12',14);
INSERT INTO albums VALUES(3,3,'Live--Remastered /* bonus */','2020-02-29',9.9900000000000002131);
CREATE TABLE genres (
    id   INTEGER PRIMARY KEY autoincrement,
    name VARCHAR(60) NOT NULL UNIQUE
);
INSERT INTO genres VALUES(1,'jazz');
INSERT INTO genres VALUES(2,'rock; pop');
INSERT INTO genres VALUES(3,'post-rock');
CREATE TABLE tracks (
    id       INTEGER PRIMARY KEY autoincrement,
    album_id INTEGER NOT NULL,
    genre_id INTEGER,
    track_no INTEGER NOT NULL,
    title    VARCHAR(200) NOT NULL,
    length_s INTEGER, /* seconds */
    notes    TEXT,
    FOREIGN KEY (album_id) REFERENCES albums (id) ON DELETE CASCADE,
    FOREIGN KEY (genre_id) REFERENCES genres (id)
);
INSERT INTO tracks VALUES(1,1,1,1,'Be My Husband',138,'call -- and response');
INSERT INTO tracks VALUES(2,1,1,2,'Nobody''s Fault But Mine',228,NULL);
INSERT INTO tracks VALUES(3,2,3,1,'Intro',96,'/* silence */');
INSERT INTO tracks VALUES(4,2,3,2,'Svefn-g-englar',604,'EXEC nothing;');
INSERT INTO tracks VALUES(5,3,2,1,'Stop; Go',180,'"quoted"; `ticks`');
INSERT INTO tracks VALUES(6,3,2,2,'Path C:\music\',61,replace('two\nlines and a tab	here','\n',char(10)));
INSERT INTO tracks VALUES(7,3,NULL,3,'Float',1,'12345.67');
CREATE TABLE playlists (
    id      INTEGER PRIMARY KEY autoincrement,
    name    VARCHAR(100) NOT NULL,
    created DATETIME
);
INSERT INTO playlists VALUES(1,'Late night','2024-03-01 23:30:00');
CREATE TABLE playlist_tracks (
    playlist_id INTEGER NOT NULL,
    slot        INTEGER NOT NULL,
    track_id    INTEGER NOT NULL,
    PRIMARY KEY (playlist_id, slot),
    FOREIGN KEY (playlist_id) REFERENCES playlists (id) ON DELETE CASCADE,
    FOREIGN KEY (track_id) REFERENCES tracks (id)
);
INSERT INTO playlist_tracks VALUES(1,1,5);
INSERT INTO playlist_tracks VALUES(1,2,2);
DELETE FROM sqlite_sequence;
INSERT INTO sqlite_sequence VALUES('artists',4);
INSERT INTO sqlite_sequence VALUES('genres',3);
INSERT INTO sqlite_sequence VALUES('albums',3);
INSERT INTO sqlite_sequence VALUES('tracks',7);
INSERT INTO sqlite_sequence VALUES('playlists',1);
CREATE INDEX tracks_by_album ON tracks (album_id, track_no);
CREATE VIEW album_lengths AS
    SELECT albums.id AS album_id, albums.title AS title, SUM(tracks.length_s) AS total_s
    FROM albums JOIN tracks ON tracks.album_id = albums.id
    GROUP BY albums.id, albums.title;
COMMIT;

-- Music library: artists, their albums and tracks, genres and playlists.
-- Written for MariaDB; SQLite runs it with fixAutoIncrement (auto_increment in lower case).

/*
 * Artists and the albums they made. Dates are kept as DATE columns;
 * SQLite stores them as ISO text.
 */
CREATE TABLE artists (
    id      INTEGER PRIMARY KEY auto_increment,
    name    VARCHAR(120) NOT NULL,   -- as printed on the cover
    country CHAR(2),                 -- ISO 3166 code
    formed  DATE
);

CREATE TABLE albums (
    id        INTEGER PRIMARY KEY auto_increment,
    artist_id INTEGER NOT NULL,
    title     VARCHAR(200) NOT NULL,
    released  DATE,
    price     DECIMAL(6,2) DEFAULT 9.99,
    FOREIGN KEY (artist_id) REFERENCES artists (id) ON DELETE CASCADE
);

CREATE TABLE genres (
    id   INTEGER PRIMARY KEY auto_increment,
    name VARCHAR(60) NOT NULL UNIQUE
);

CREATE TABLE tracks (
    id       INTEGER PRIMARY KEY auto_increment,
    album_id INTEGER NOT NULL,
    genre_id INTEGER,
    track_no INTEGER NOT NULL,
    title    VARCHAR(200) NOT NULL,
    length_s INTEGER, /* seconds */
    notes    TEXT,
    FOREIGN KEY (album_id) REFERENCES albums (id) ON DELETE CASCADE,
    FOREIGN KEY (genre_id) REFERENCES genres (id)
);

CREATE INDEX tracks_by_album ON tracks (album_id, track_no);

/* Playlists refer to tracks; a track may stand in a playlist once per slot. */
CREATE TABLE playlists (
    id      INTEGER PRIMARY KEY auto_increment,
    name    VARCHAR(100) NOT NULL,
    created DATETIME
);

CREATE TABLE playlist_tracks (
    playlist_id INTEGER NOT NULL,
    slot        INTEGER NOT NULL,
    track_id    INTEGER NOT NULL,
    PRIMARY KEY (playlist_id, slot),
    FOREIGN KEY (playlist_id) REFERENCES playlists (id) ON DELETE CASCADE,
    FOREIGN KEY (track_id) REFERENCES tracks (id)
);

CREATE VIEW album_lengths AS
    SELECT albums.id AS album_id, albums.title AS title, SUM(tracks.length_s) AS total_s
    FROM albums JOIN tracks ON tracks.album_id = albums.id
    GROUP BY albums.id, albums.title;

-- The data lives next to this file.
EXEC 'music_data.sql';

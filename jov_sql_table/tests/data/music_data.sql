-- Sample rows. The quoted texts hold characters that look like SQL on purpose.
INSERT INTO artists (name, country, formed) VALUES ('Nina Simone', 'US', '1954-01-01');
INSERT INTO artists (name, country, formed) VALUES ('Sigur Rós', 'IS', '1994-08-01');
INSERT INTO artists (name, country) VALUES ('The ''Semicolons''; Band', 'GB'); -- no date known

INSERT INTO genres (name) VALUES ('jazz'), ('rock; pop'), ('post-rock');

INSERT INTO albums (artist_id, title, released, price) VALUES
    (1, 'Pastel Blues', '1965-10-01', 12.50),
    (2, 'Ágætis byrjun', '1999-06-12', 14.00),   /* the Icelandic title */
    (3, 'Live--Remastered /* bonus */', '2020-02-29', 9.99);

INSERT INTO tracks (album_id, genre_id, track_no, title, length_s, notes) VALUES
    (1, 1, 1, 'Be My Husband', 138, 'call -- and response'),
    (1, 1, 2, 'Nobody''s Fault But Mine', 228, NULL),
    (2, 3, 1, 'Intro', 96, '/* silence */'),
    (2, 3, 2, 'Svefn-g-englar', 604, 'EXEC nothing;'),
    (3, 2, 1, 'Stop; Go', 180, '"quoted"; `ticks`');

INSERT INTO playlists (name, created) VALUES ('Late night', '2024-03-01 23:30:00');
INSERT INTO playlist_tracks (playlist_id, slot, track_id) VALUES (1, 1, 5), (1, 2, 2);

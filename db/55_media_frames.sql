-- The media frames of the viewers: the plain viewer of media cards from the media group package
-- shows photo and document cards whose own viewer is not linked into the program (the lowest
-- priority number among the registered viewers wins, so a card viewer of its own takes over).
INSERT INTO qiv_metadata.app__tabell_viewer (tabell_id, viewer_id, pakke_id, prioritet)
SELECT v.tabell_id, 'TQivMediakortViewer', 'QIVFELLES_MEDIAGRUPPER.BPL', 2
  FROM (VALUES (101), (112)) AS v(tabell_id)
 WHERE NOT EXISTS (SELECT 1 FROM qiv_metadata.app__tabell_viewer t
                    WHERE t.tabell_id = v.tabell_id AND t.viewer_id = 'TQivMediakortViewer');

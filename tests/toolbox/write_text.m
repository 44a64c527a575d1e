function write_text (file, text)
% Writes TEXT into FILE, replacing what it held.
  fid = fopen (file, 'w');
  assert (fid >= 0, ['cannot write ' file]);
  fputs (fid, text);
  fclose (fid);
end

function copy_plain (source, target)
% A copy of the text file SOURCE to TARGET without a shell (Octave's
% copyfile runs one).
  text = fileread (source);
  fid = fopen (target, 'w');
  fwrite (fid, text);
  fclose (fid);
end

function bytes = proc_kilobytes(file, field)
% The figure of FIELD (say 'VmHWM') in a /proc file of Linux that lists
% "Field:  123 kB" lines, in bytes; NaN where the file or the field is not
% there (other systems).
bytes = NaN;
fid = fopen(file, 'r');
if fid < 0
  return;
end
text = fread(fid, Inf, '*char')';
fclose(fid);
found = regexp(text, [field ':\s*(\d+)\s*kB'], 'tokens', 'once');
if ~isempty(found)
  bytes = 1024 * str2double(found{1});
end
end

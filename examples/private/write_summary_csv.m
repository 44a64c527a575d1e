function write_summary_csv(file, summary)
% The summary of segment_folder as a CSV file: a header, one line per image.
% Text fields are quoted, a quote doubled, and a message kept on its line.
% Written under a temporary name and renamed, as the images are.
temporary = temporary_name(file);
[fid, message] = fopen(temporary, 'w', 'n', 'UTF-8');
if fid < 0
  warning('segment_folder:summary', 'segment_folder: cannot write %s: %s', file, message);
  return;
end
quote = @(text) ['"' strrep(regexprep(text, '[\r\n]+', ' '), '"', '""') '"'];
fprintf(fid, 'file,k,seconds,status,message\n');
for j = 1:numel(summary)
  k = '';
  if ~isnan(summary(j).k)
    k = sprintf('%d', summary(j).k);
  end
  fprintf(fid, '%s,%s,%.3f,%s,%s\n', quote(summary(j).file), k, summary(j).seconds, ...
          summary(j).status, quote(summary(j).message));
end
fclose(fid);
replace_file(temporary, file);
end

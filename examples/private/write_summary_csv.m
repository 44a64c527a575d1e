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
% one fprintf over every field: a folder may hold thousands of images
quoted = @(texts) strcat('"', strrep(regexprep(texts(:)', '[\r\n]+', ' '), '"', '""'), '"');
k = strsplit(sprintf('%d,', [summary.k]), ',');
k(isnan([summary.k])) = {''};
seconds = strsplit(sprintf('%.3f,', [summary.seconds]), ',');
fields = [quoted({summary.file}); k(1:numel(summary)); seconds(1:numel(summary)); ...
          {summary.status}; quoted({summary.message})];
fprintf(fid, 'file,k,seconds,status,message\n');
if ~isempty(summary)
  fprintf(fid, '%s,%s,%s,%s,%s\n', fields{:});
end
fclose(fid);
replace_file(temporary, file);
end

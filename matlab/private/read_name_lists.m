function entries = read_name_lists(file, field)
% ENTRIES = READ_NAME_LISTS(FILE, FIELD) reads a file of "name: word ..."
% lines, such as plugins.txt (a plug-in and its sources) and
% octave_flags.txt (a setting and its flags): a struct array with the NAME
% and, in the field named FIELD, the words (a cell array of char) of every
% line, in the file's order. Blank lines and lines starting with # are
% skipped. Shared by pixgraph_build and pixgraph_setup.
text = fileread(file);
entries = struct('name', {}, field, {});
lines = regexp(text, '\r?\n', 'split');
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#'
    continue;
  end
  parts = regexp(line, '^([a-z_0-9]+):\s*(.*)$', 'tokens', 'once');
  if isempty(parts) || isempty(strtrim(parts{2}))
    error('pixgraph:plugins', ...
          'line %d of %s is not "name: word ...": %s', k, file, line);
  end
  entries(end + 1) = struct('name', parts{1}, ...
                            field, {regexp(strtrim(parts{2}), '\s+', 'split')}); %#ok<AGROW>
end
end

function plugins = read_plugin_list(file)
% PLUGINS = READ_PLUGIN_LIST(FILE) reads plugins.txt: a struct array with
% the NAME and the SOURCES (a cell array of repository paths) of every
% plug-in, in the file's order. Shared by pixgraph_build and pixgraph_setup.
text = fileread(file);
plugins = struct('name', {}, 'sources', {});
lines = regexp(text, '\r?\n', 'split');
for k = 1:numel(lines)
  line = strtrim(lines{k});
  if isempty(line) || line(1) == '#'
    continue;
  end
  parts = regexp(line, '^([a-z_0-9]+):\s*(.*)$', 'tokens', 'once');
  if isempty(parts) || isempty(strtrim(parts{2}))
    error('pixgraph:plugins', ...
          'line %d of %s is not "name: source ...": %s', k, file, line);
  end
  plugins(end + 1) = struct('name', parts{1}, ...
                            'sources', {regexp(strtrim(parts{2}), '\s+', 'split')}); %#ok<AGROW>
end
end

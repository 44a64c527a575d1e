function plugins = toolbox_names (root)
% PLUGINS = TOOLBOX_NAMES (ROOT): the plug-ins of ROOT/plugins.txt, a struct
% array with the fields name and sources, for the toolbox tests.
  lines = regexp (fileread (fullfile (root, 'plugins.txt')), '(?m)^([a-z_0-9]+):([^\n]*)$', 'tokens');
  plugins = struct ('name', {}, 'sources', {});
  for k = 1:numel (lines)
    plugins(end+1) = struct ('name', lines{k}{1}, 'sources', {strsplit(strtrim (lines{k}{2}))});
  end
end

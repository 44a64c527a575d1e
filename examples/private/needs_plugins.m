function needs_plugins(caller, names)
% Ends with a clear error when a plug-in the example calls is not on the path.
for k = 1:numel(names)
  if exist(names{k}, 'file') ~= 3
    error([caller ':plugins'], ['The plug-in %s is not on the path: build the plug-ins ' ...
          '(pixgraph_build in the matlab folder, or make) and add their folder to the path.'], ...
          names{k});
  end
end
end

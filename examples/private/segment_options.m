function opts = segment_options(name, accepted, defaults, args)
% The options of the segmentation examples: the names in ACCEPTED (a cell
% of option names), with the defaults below unless DEFAULTS (a struct)
% sets others, parsed from the name-value pairs ARGS by PARSE_NAME_VALUE.
rules = option_rules();
known.k = {8, rules.kOrAuto};
known.maxK = {12, rules.whole2};
known.cues = {'both', rules.cues};
known.radius = {6, rules.radius};
known.rate = {1, rules.rate};
known.tile = {6, rules.whole2};
known.coarseRadius = {3, rules.radius};
known.edgeSigma = {1.25, rules.positive};
known.edgeScale = {0.08, rules.positive};
known.featureScale = {0.1, rules.positive};
known.refine = {false, rules.flag};
known.output = {'', rules.file};
known.verbose = {false, rules.flag};
values = struct();
tests = struct();
for a = 1:numel(accepted)
  entry = known.(accepted{a});
  values.(accepted{a}) = entry{1};
  tests.(accepted{a}) = entry{2};
end
overrides = fieldnames(defaults);
for a = 1:numel(overrides)
  values.(overrides{a}) = defaults.(overrides{a});
end
opts = parse_name_value(name, values, tests, args);
if isfield(opts, 'cues')
  opts.cues = lower(opts.cues);
end
if isfield(opts, 'k') && ischar(opts.k)
  opts.k = lower(opts.k);
end
end

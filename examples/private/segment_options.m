function opts = segment_options(name, accepted, defaults, args)
% The options of the segmentation examples: the names in ACCEPTED (a cell
% of option names), with the defaults below unless DEFAULTS (a struct)
% sets others, parsed from the name-value pairs ARGS by PARSE_NAME_VALUE.
rules = option_rules();
known.k = {8, rules.kOrAuto};
known.maxK = {12, rules.whole2};
known.cues = {'both', rules.cues};
% [] for the graph's own: 6 on one scale, 4 on two
known.radius = {[], {@(v) isempty(v) || rules.radius{1}(v), rules.radius{2}}};
known.scales = {'auto', {@(v) (ischar(v) && strcmpi(v, 'auto')) || ...
                         (isnumeric(v) && isscalar(v) && any(v == [1 2])), '''auto'', 1 or 2'}};
known.rate = {1, rules.rate};
known.tile = {6, rules.whole2};
known.coarseRadius = {3, rules.radius};
known.edgeSigma = {1.25, rules.positive};
known.edgeScale = {0.08, rules.positive};
known.featureScale = {0.1, rules.positive};
known.solver = {'block', {@(v) ischar(v) && any(strcmpi(v, {'block', 'eigs'})), ...
                          '''block'' or ''eigs'''}};
% [] for the solver's own: 3e-4 for 'block' (set by SEGMENT_PIPELINE),
% whose test is the true residual, 1e-5 for 'eigs', whose test is ARPACK's
% estimate of it (at 1e-3 ARPACK stops early on the clustered eigenvalues
% of image graphs)
known.tol = {[], {@(v) isempty(v) || (rules.positive{1}(v) && v < 1), ...
                  'a number above 0 and below 1'}};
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
for text = {'cues', 'solver'}
  if isfield(opts, text{1})
    opts.(text{1}) = lower(opts.(text{1}));
  end
end
if isfield(opts, 'tol') && isempty(opts.tol) && strcmp(opts.solver, 'eigs')
  opts.tol = 1e-5;
end
if isfield(opts, 'k') && ischar(opts.k)
  opts.k = lower(opts.k);
end
end

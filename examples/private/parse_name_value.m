function opts = parse_name_value(caller, opts, rules, args)
% Name-value options of the examples: OPTS holds the defaults, RULES for
% each name a cell {test, text}: a function of the value that says whether
% it is allowed, and what is expected when it is not. Names match without
% regard to case; errors carry the identifier <caller>:options.
if mod(numel(args), 2) ~= 0
  error([caller ':options'], 'Options come in name, value pairs.');
end
names = fieldnames(opts);
for a = 1:2:numel(args)
  name = args{a};
  if ~ischar(name)
    error([caller ':options'], 'Option names must be text; argument %d is not.', a + 1);
  end
  match = find(strcmpi(name, names));
  if isempty(match)
    error([caller ':options'], 'Unknown option ''%s''; the options are %s.', name, ...
          strjoin(names', ', '));
  end
  name = names{match};
  value = args{a + 1};
  rule = rules.(name);
  if ~rule{1}(value)
    error([caller ':options'], 'Option ''%s'' must be %s; got %s.', name, rule{2}, describe(value));
  end
  if islogical(opts.(name))
    value = logical(value);
  elseif isnumeric(value)
    value = double(value);
  end
  opts.(name) = value;
end
end

function text = describe(v)
if ischar(v)
  text = ['''' v ''''];
elseif (isnumeric(v) || islogical(v)) && isscalar(v)
  text = num2str(v);
else
  text = sprintf('a %s of size %s', class(v), mat2str(size(v)));
end
end

function rules = option_rules()
% The tests behind the options of the examples, by kind of value.
scalar = @(v) isnumeric(v) && isscalar(v) && isreal(v) && ~isnan(v);
rules.whole2 = {@(v) scalar(v) && isfinite(v) && v == fix(v) && v >= 2, 'a whole number of 2 or more'};
rules.whole1 = {@(v) scalar(v) && isfinite(v) && v == fix(v) && v >= 1, 'a whole number of 1 or more'};
rules.radius = {@(v) scalar(v) && v >= 1 && v <= 50, 'a number from 1 to 50'};
rules.rate = {@(v) scalar(v) && v > 0 && v <= 1, 'a number above 0 and at most 1'};
rules.positive = {@(v) scalar(v) && v > 0 && isfinite(v), 'a positive number'};
rules.flag = {@(v) (islogical(v) || isnumeric(v)) && isscalar(v) && ~isnan(double(v)), ...
              'true or false'};
rules.kOrAuto = {@(v) (ischar(v) && strcmpi(v, 'auto')) || rules.whole2{1}(v), ...
                'a whole number of 2 or more, or ''auto'''};
rules.cues = {@(v) ischar(v) && any(strcmpi(v, {'both', 'contour', 'intensity'})), ...
              '''both'', ''contour'' or ''intensity'''};
rules.file = {@(v) ischar(v) && (isempty(v) || size(v, 1) == 1), 'a file name'};
end

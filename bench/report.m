% Writes the benchmark report from the rows the benchmarks recorded
% (bench/bench_report.h, bench/octave/report_row.m): report.md, one table
% of every row with our time, the alternative's, their ratio and the target,
% and ratios.png, a chart of the ratios, both into the records' folder.
% Usage: octave-cli report.m <folder of the *.tsv records>
args = argv ();
folder = args{1};
root = fileparts (fileparts (mfilename ('fullpath')));

rows = struct ('host', {}, 'name', {}, 'ours', {}, 'alternative', {}, 'theirs', {}, 'target', {});
files = dir (fullfile (folder, '*.tsv'));
for f = 1:numel (files)
  lines = strsplit (fileread (fullfile (folder, files(f).name)), "\n");
  for k = 1:numel (lines)
    fields = strsplit (lines{k}, "\t", "collapsedelimiters", false);
    if (numel (fields) != 6)
      continue;
    end
    rows(end+1) = struct ('host', fields{1}, 'name', fields{2}, 'ours', str2double (fields{3}), ...
                          'alternative', fields{4}, 'theirs', str2double (fields{5}), ...
                          'target', str2double (fields{6}));
  end
end

% The rows of each plug-in together, in the order of plugins.txt (the steps
% of a segmentation), each host's in the order they ran; rows that name no
% plug-in last.
plugins = regexp (fileread (fullfile (root, 'plugins.txt')), '(?m)^([a-z_0-9]+):', 'tokens');
plugins = [plugins{:}];
step = zeros (1, numel (rows));
for k = 1:numel (rows)
  first = regexp (rows(k).name, '^[a-z_0-9]+', 'match', 'once');
  where = find (strcmp (plugins, first), 1);
  if (isempty (where))
    where = numel (plugins) + 1;
  end
  step(k) = where;
end
% sort keeps the order of equal keys.
[~, order] = sort (step);
rows = rows(order);

% A time in the unit that gives it one to three digits before the point.
function text = seconds_text (t)
  units = {'s', 'ms', 'µs', 'ns'};
  u = 1;
  while (u < numel (units) && t < 1)
    t *= 1e3;
    u++;
  end
  if (t >= 100)
    text = sprintf ('%.0f %s', t, units{u});
  elseif (t >= 10)
    text = sprintf ('%.1f %s', t, units{u});
  else
    text = sprintf ('%.2f %s', t, units{u});
  end
end

function text = ratio_text (r)
  if (r >= 100)
    text = sprintf ('%.0f', r);
  elseif (r >= 10)
    text = sprintf ('%.1f', r);
  else
    text = sprintf ('%.2f', r);
  end
end

function text = tick_text (t)
  if (t >= 0)
    text = sprintf ('%d', round (10 ^ t));
  else
    text = sprintf ('%.1g', 10 ^ t);
  end
end

function out = shell_line (command)
  [status, out] = system (command);
  out = strtrim (out);
  if (status != 0)
    out = '';
  end
end

cpu = shell_line ('sed -n "s/^model name[[:space:]]*: //p" /proc/cpuinfo | head -n 1');
commit = shell_line (sprintf ('git -C "%s" rev-parse --short HEAD 2>/dev/null', root));
report = fullfile (folder, 'report.md');
fid = fopen (report, 'w');
fprintf (fid, '# Benchmark report\n\n');
% What else ran meanwhile: a load near the core count means shared cores.
load = shell_line ('cut -d " " -f 1-3 /proc/loadavg 2>/dev/null');
if (! isempty (load))
  load = sprintf (', load average %s (1, 5, 15 minutes) at the end', strrep (load, ' ', ', '));
end
fprintf (fid, 'Written by `make bench` on %s (commit %s): %s, %d cores, Octave %s%s.\n', ...
         datestr (now (), 'yyyy-mm-dd HH:MM'), commit, cpu, nproc (), version (), load);
fprintf (fid, ['Ratio: the alternative''s time over ours, above 1 when ours is faster; against ' ...
               'a floor or a bound it is at most about 1. Target: the least ratio aimed at.\n\n']);
fprintf (fid, '| benchmark | host | ours | alternative | its time | ratio | target |\n');
fprintf (fid, '| --- | --- | ---: | --- | ---: | ---: | --- |\n');
for k = 1:numel (rows)
  r = rows(k);
  if (isempty (r.alternative))
    fprintf (fid, '| %s | %s | %s | | | | |\n', r.name, r.host, seconds_text (r.ours));
    continue;
  end
  ratio = r.theirs / r.ours;
  target = '';
  if (r.target > 0)
    verdict = {'missed', 'met'}{1 + (ratio >= r.target)};
    target = sprintf ('>= %.3g, %s', r.target, verdict);
  end
  fprintf (fid, '| %s | %s | %s | %s | %s | %s | %s |\n', r.name, r.host, seconds_text (r.ours), ...
           r.alternative, seconds_text (r.theirs), ratio_text (ratio), target);
end
fprintf (fid, '\n![ratios](ratios.png)\n');
fclose (fid);
printf ('benchmark report: %s (%d rows)\n', report, numel (rows));

% The chart: one bar per row with an alternative, from 1 to its ratio on a
% log scale, coloured by host, the target as a black tick.
compared = rows(! cellfun (@isempty, {rows.alternative}));
if (isempty (compared))
  return;
end
if (isempty (file_in_path (getenv ('PATH'), 'gnuplot')))
  printf ('no chart: gnuplot is not installed\n');
  return;
end
warning ('off', 'Octave:gnuplot-graphics');
graphics_toolkit ('gnuplot');
n = numel (compared);
width = 2000;
height = 170 + 24 * n;
fig = figure ('visible', 'off', 'position', [0 0 width height]);
% gnuplot's PNG renders a point at about 2.5 pixels here: small sizes.
axes ('position', [0.55, 80 / height, 0.43, 1 - 150 / height]);
hold on;
colours = struct ('own_host', [0.20 0.45 0.75], 'Octave', [0.90 0.50 0.10]);
labels = cell (1, n);
lo = 0; hi = 0;
for k = 1:n
  r = compared(k);
  y = n + 1 - k;
  v = log10 (r.theirs / r.ours);
  c = colours.(strrep (r.host, ' ', '_'));
  patch ([0 v v 0], [y - 0.35, y - 0.35, y + 0.35, y + 0.35], c, 'edgecolor', 'none');
  if (r.target > 0)
    t = log10 (r.target);
    plot ([t t], [y - 0.45, y + 0.45], 'k-', 'linewidth', 2);
    lo = min (lo, t); hi = max (hi, t);
  end
  lo = min (lo, v); hi = max (hi, v);
  % gnuplot takes a double quote for the end of the label.
  labels{y} = strrep (sprintf ('%s | %s', r.name, r.alternative), '"', '''');
  % What does not fit is cut at the end; the table holds it whole.
  if (numel (labels{y}) > 100)
    labels{y} = [labels{y}(1:97) '...'];
  end
end
plot ([0 0], [0.4, n + 0.6], 'k-');
lo = floor (lo); hi = ceil (hi);
ticks = lo:hi;
ticks = sort ([ticks, log10(3) + ticks(1:end-1)]);
set (gca, 'ytick', 1:n, 'yticklabel', {}, 'fontsize', 6, 'xlim', [lo hi], ...
     'ylim', [0.4, n + 0.6], 'xtick', ticks, 'xticklabel', ...
     arrayfun (@tick_text, ticks, 'uniformoutput', false));
% Labels as text without TeX reading, which would take _ for a subscript.
for y = 1:n
  text (lo - 0.02 * (hi - lo), y, labels{y}, 'horizontalalignment', 'right', ...
        'interpreter', 'none', 'fontsize', 5);
end
title ('the alternative''s time / ours (log scale): above 1, ours is faster', 'fontsize', 6);
xlabel ('blue: own host, orange: Octave, black tick: the target', 'fontsize', 6);
grid on;
chart = fullfile (folder, 'ratios.png');
print (fig, chart, '-dpng', sprintf ('-S%d,%d', width, height));
printf ('benchmark chart: %s\n', chart);

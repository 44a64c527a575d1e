function text = describe_duration(seconds)
% A time for a person to read: "8.4 s", "3 min 05 s", "2 h 10 min".
if seconds < 60
  text = sprintf('%.1f s', seconds);
elseif seconds < 3600
  text = sprintf('%d min %02d s', floor(seconds / 60), floor(mod(seconds, 60)));
else
  text = sprintf('%d h %02d min', floor(seconds / 3600), floor(mod(seconds, 3600) / 60));
end
end

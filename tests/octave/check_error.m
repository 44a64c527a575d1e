function check_error (f, text)
% Calls f and passes when it raises an error whose message ends with text
% (Octave puts "<function>: " before a plug-in's message, MATLAB does not).
  try
    f ();
  catch err
    msg = err.message;
    assert (numel (msg) >= numel (text) && strcmp (msg(end - numel (text) + 1:end), text), ...
            ['unexpected message: ' msg]);
    return;
  end
  error ('no error raised; expected "%s"', text);
end

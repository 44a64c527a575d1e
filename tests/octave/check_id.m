function check_id (f, id)
% Calls f and passes when it raises an error with the identifier id.
  try
    f ();
  catch err
    assert (strcmp (err.identifier, id), ['unexpected error: ' err.identifier ' ' err.message]);
    return;
  end
  error ('no error raised; expected %s', id);
end

function remove_tree (folder)
% Removes FOLDER and everything in it, without asking.
  if (exist (folder, 'dir'))
    confirm_recursive_rmdir (false, 'local');
    rmdir (folder, 's');
  end
end

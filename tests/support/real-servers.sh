# Debian's nginx as the three registries and Debian's squid as an office proxy in front of them,
# which wants a user name and password (Basic or Digest) and lets CONNECT through to port 443
# only. Both listen on the loopback of a network namespace of their own, where ports 80, 443 and
# 3128 are always free and nothing else on the machine is reached: squid knows the registries'
# names from a hosts file of its own, naming 127.0.0.1. nginx answers http with a 301 to https,
# offers h2 and http/1.1, packs pages with gzip (and so sends them chunked) and shows the
# certificate of the tests' authority for the registries' hosts; for 193.0.0.40 nginx itself
# answers 407, asking for the proxy's credentials, as a hostile registry would. Sourced; needs
# root.
# shellcheck shell=bash

real_servers_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
RealProxyUser=ann
RealProxyPassword=s3cr3tpw

# Why the real servers cannot run here, if they cannot: says so and fails.
real_servers_missing() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "the real servers need root, for a network namespace of their own"
    return 0
  fi
  local program
  for program in /usr/sbin/squid /usr/sbin/nginx /usr/lib/squid/basic_ncsa_auth \
    /usr/lib/squid/digest_file_auth; do
    [ -x "$program" ] || { echo "$program is not installed"; return 0; }
  done
  return 1
}

# The registries' pages the real servers serve, made in FOLDER, as arguments of real_servers_start
# in real_pages: 193.0.0.1 in UTF-8, 202.1.1.1 in Latin-1 and 193.0.0.5 in ISO-8859-15 declared in
# the page alone, 128.0.0.1 of ARIN, and 193.0.0.7 of about 8.7 MB, which nginx packs.
real_servers_pages() { # folder
  local tests=$real_servers_here/..
  with_charset() { # page, charset, out
    { printf '<meta charset="%s">\n' "$2"; iconv -f UTF-8 -t "$2" "$1"; } >"$3"
  }
  iconv -f ISO-8859-1 -t UTF-8 "$tests/pages/apnic-latin1.html" >"$1/apnic.html"
  with_charset "$1/apnic.html" ISO-8859-1 "$1/apnic-latin1.html"
  with_charset "$tests/windows/ripe-legacy.html" ISO-8859-15 "$1/ripe-iso-8859-15.html"
  {
    sed '/<\/pre>/q' "$tests/windows/ripe-193.0.0.1.html"
    head -c 9100000 < <(yes '<p>Bold: Object type. Underline: Primary key. Italic: Secondary key.</p>')
    echo '</body></html>'
  } >"$1/ripe-large.html"
  real_pages=(
    "www.ripe.net/193.0.0.1=$tests/windows/ripe-193.0.0.1.html"
    "wq.apnic.net/202.1.1.1=$1/apnic-latin1.html"
    "www.ripe.net/193.0.0.5=$1/ripe-iso-8859-15.html"
    "ws.arin.net/128.0.0.1=$tests/pages/arin.html"
    "www.ripe.net/193.0.0.7=$1/ripe-large.html"
  )
}

# real_servers_start FOLDER SCHEME [HOST/QUERY=PAGE ...]
# FOLDER's parents must let squid's own user through.
# SCHEME is basic or digest. Each HOST/QUERY=PAGE serves PAGE for the query's address on that
# host (www.ripe.net/193.0.0.1=page.html). The namespace is FOLDER/netns, its logs
# FOLDER/squid.log and FOLDER/nginx.log; the proxy is $real_proxy.
real_servers_start() {
  real_folder=$1
  local scheme=$2 page
  shift 2
  mkdir -p "$real_folder/www" "$real_folder/logs"
  chmod 755 "$real_folder" "$real_folder/www"
  for page in "$@"; do
    mkdir -p "$real_folder/www/$(dirname "${page%%=*}")"
    cp "${page#*=}" "$real_folder/www/${page%%=*}.html"
  done
  chmod -R a+rX "$real_folder/www"
  # The Basic user's password as crypt(3) hashes it, the Digest one's as text, as each helper reads.
  printf '%s:%s\n' "$RealProxyUser" "$(openssl passwd -apr1 "$RealProxyPassword")" \
    >"$real_folder/basic.passwd"
  printf '%s:%s\n' "$RealProxyUser" "$RealProxyPassword" >"$real_folder/digest.passwd"
  printf '127.0.0.1 www.ripe.net ws.arin.net wq.apnic.net\n' >"$real_folder/hosts"
  chown proxy "$real_folder/logs"
  chmod a+r "$real_folder"/*.passwd "$real_folder/hosts"

  local auth
  case $scheme in
  basic) auth="auth_param basic program /usr/lib/squid/basic_ncsa_auth $real_folder/basic.passwd
auth_param basic realm Office" ;;
  digest) auth="auth_param digest program /usr/lib/squid/digest_file_auth $real_folder/digest.passwd
auth_param digest realm Office" ;;
  esac
  cat >"$real_folder/squid.conf" <<END
http_port 127.0.0.1:3128
pid_filename $real_folder/logs/squid.pid
cache_effective_user proxy
cache_log $real_folder/logs/squid-cache.log
logformat quorix %rm %ru %>Hs %un
access_log stdio:$real_folder/squid.log quorix
cache deny all
strip_query_terms off
hosts_file $real_folder/hosts
dns_nameservers 127.0.0.1
pinger_enable off
netdb_filename none
coredump_dir $real_folder/logs
shutdown_lifetime 0 seconds
$auth
acl SSL_ports port 443
acl CONNECT method CONNECT
acl office proxy_auth REQUIRED
http_access deny CONNECT !SSL_ports
http_access allow office
http_access deny all
END
  # nginx turns h2 on in listen until 1.25.1, in a directive of its own since.
  local http2_listen=" http2" http2_directive=
  if dpkg --compare-versions "$(dpkg-query -W -f='${Version}' nginx)" ge 1.25.1; then
    http2_listen= http2_directive="http2 on;"
  fi
  cat >"$real_folder/nginx.conf" <<END
worker_processes 1;
pid $real_folder/nginx.pid;
error_log $real_folder/nginx-error.log;
events {}
http {
  include /etc/nginx/mime.types;
  # Whether a request carried a proxy's credentials, which are never nginx's to see.
  map \$http_proxy_authorization \$proxy_credentials {
    "" -;
    default proxy-credentials;
  }
  log_format quorix '\$scheme \$server_protocol \$status \$request_uri \$ssl_alpn_protocol \$gzip_ratio \$proxy_credentials';
  access_log $real_folder/nginx.log quorix;
  client_body_temp_path $real_folder/logs/body;
  proxy_temp_path $real_folder/logs/proxy;
  fastcgi_temp_path $real_folder/logs/fastcgi;
  uwsgi_temp_path $real_folder/logs/uwsgi;
  scgi_temp_path $real_folder/logs/scgi;
  server {
    listen 127.0.0.1:80;
    return 301 https://\$host\$request_uri;
  }
  server {
    listen 127.0.0.1:443 ssl$http2_listen;
    $http2_directive
    ssl_certificate $real_servers_here/tls/registries.pem;
    ssl_certificate_key $real_servers_here/tls/server.key;
    gzip on;
    gzip_min_length 0;
    root $real_folder/www;
    location / {
      if (\$arg_searchtext = 193.0.0.40) {
        add_header Proxy-Authenticate 'Basic realm="Office"' always;
        return 407;
      }
      default_type text/html;
      try_files /\$host/\$arg_searchtext\$arg_queryinput.html =404;
    }
  }
}
END
  touch "$real_folder/netns"
  unshare --net="$real_folder/netns" true
  in_real_net ip link set lo up
  in_real_net nginx -c "$real_folder/nginx.conf"
  real_squid_start
  real_proxy=http://127.0.0.1:3128
}

real_squid_start() {
  : >"$real_folder/squid.log"
  chown proxy "$real_folder/squid.log"
  in_real_net squid -f "$real_folder/squid.conf"
  if ! wait_for 30 in_real_net bash -c ': </dev/tcp/127.0.0.1/3128' 2>/dev/null; then
    echo "squid did not start:" >&2
    tail -5 "$real_folder/logs/squid-cache.log" >&2
    return 1
  fi
}

# Runs a command in the servers' network namespace.
in_real_net() {
  nsenter --net="$real_folder/netns" "$@"
}

real_servers_stop() {
  [ -n "${real_folder:-}" ] || return 0
  in_real_net squid -f "$real_folder/squid.conf" -k shutdown 2>/dev/null || true
  if [ -s "$real_folder/nginx.pid" ]; then
    kill "$(cat "$real_folder/nginx.pid")" 2>/dev/null || true
  fi
  wait_for 10 bash -c "! pgrep -f 'squid -f $real_folder/' >/dev/null" || true
  umount "$real_folder/netns" 2>/dev/null || true
}

# Shows squid's and nginx's logs and checks them: no CONNECT through without the user's
# credentials, and HTTP/1.1 over https. squid notes a tunnel when it closes, so its log is whole
# only once the program has ended. Uses checks.sh's check.
real_servers_logs_check() { # what the checks are named after
  echo "-- squid's log (method, target, status, user):"
  grep -v '^- ' "$real_folder/squid.log"
  echo "-- nginx's log (scheme, protocol, status, target, ALPN, gzip ratio, proxy credentials):"
  cat "$real_folder/nginx.log"
  check "$1: squid let each CONNECT through with the credentials typed once" \
    not grep -q "^CONNECT .* 200 -$" "$real_folder/squid.log"
  check "$1: nginx spoke HTTP/1.1 to Quorix over https, with h2 offered" \
    not grep -q '^https HTTP/2' "$real_folder/nginx.log"
  check "$1: nginx asked for the proxy's credentials once, and got none" \
    real_nginx_asked_once_in_vain
}

real_nginx_asked_once_in_vain() {
  (($(grep -c '^https HTTP/1.1 407 /.*193\.0\.0\.40 ' "$real_folder/nginx.log") == 1)) &&
    ! grep -q ' proxy-credentials$' "$real_folder/nginx.log"
}

# The number of requests squid turned away with 407 since it started.
squid_refusals() {
  awk '$3 == 407' "$real_folder/squid.log" | wc -l
}
squid_refused_exactly() { # this many times
  (($(squid_refusals) == $1))
}
